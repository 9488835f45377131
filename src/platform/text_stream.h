// Files as DOS and OS/2 open them in text mode: "\n" is written as CR LF,
// CR LF reads as "\n", and reading stops at a Ctrl-Z byte. Buffered both ways.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace travo {

enum class OpenMode { Read, Write };

// The raw bytes under a text stream: a host file, or memory in tests.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    // Bytes read, 0 at the end, -1 on failure.
    virtual long read(char* buf, size_t n) = 0;
    // True when every byte was written.
    virtual bool write(const char* buf, size_t n) = 0;
    // What the file system holds now; -1 when it cannot be told.
    virtual int64_t length() = 0;
    virtual bool close() = 0;
    // Makes sure the next n bytes written will find room (the file's size
    // limit, the disk), before something that must be recorded happens;
    // false when they would not.
    virtual bool reserve(size_t n) {
        (void)n;
        return true;
    }
    // Gives back what a reservation held beyond what was written since.
    virtual void release() {}
};

class TextStream {
public:
    TextStream(std::unique_ptr<ByteChannel> channel, OpenMode mode);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // Reading. get() gives -1 at the end.
    int get();
    // Skips white space and reads one token; false at the end. A token
    // longer than max is read only to its first max + 1 bytes, so that its
    // length tells it, and the rest stays unread.
    bool read_token(std::string& token, size_t max = SIZE_MAX);
    // Discards up to and including the next line feed, or to the end.
    void skip_line();
    // The same, keeping what it passed (the line feed and a CR before it left out).
    void read_line(std::string& line);
    bool at_end();
    // Reading in place, for a parser that looks at the bytes where they lie:
    // those buffered and not read yet (valid until the next read), how many
    // of them it took, and more of the file after them. read_more() keeps the
    // unread bytes, so a token cut by the buffer's end comes whole; false when
    // nothing more came (the end, a failure, or a buffer already full).
    std::string_view buffered() const { return {buf_ ? buf_.get() + pos_ : nullptr, end_ - pos_}; }
    void consume(size_t n) { pos_ += n; }
    bool read_more();
    // No byte will come from the file beyond those buffered.
    bool at_file_end() const { return closed_ || eof_; }

    // Writing.
    void write(std::string_view text);

    // Hands what the buffer holds to the file now; false when that or an
    // earlier write failed.
    bool sync();
    // Syncs, then makes sure the next n bytes will find room in the file;
    // the room not written is given back at the next sync or close.
    bool reserve(size_t n);
    // Flushes and closes; false when a write, the flush or the close failed.
    // Later calls return the same answer.
    bool close();
    bool failed() const { return failed_; }
    // A smaller buffer, before any reading or writing: the length of an open
    // file then lags behind what was written by at most this much.
    void set_buffer_size(size_t size);
    // From now on a line feed is written as it is: a file for Linux tools.
    void set_line_feed_ends() { lf_only_ = true; }
    int64_t length();

private:
    bool fill();
    void flush();
    char* buffer();

    std::unique_ptr<ByteChannel> channel_;
    OpenMode mode_;
    std::unique_ptr<char[]> buf_;
    size_t capacity_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    bool closed_ = false;
    bool reserved_ = false;
    bool lf_only_ = false;
};

}  // namespace travo
