/*
 * Reads and writes text files through one buffer that serves either direction. On a stream opened
 * to read, the bytes from pos_ to end_ were fetched from the channel and not yet handed out, and
 * fill() or read_more() brings in more. On one opened to write, the bytes before end_ wait for
 * flush(). A failure sets failed_, which nothing here clears, so sync() and close() answer for the
 * whole life of the stream.
 */
#include "platform/text_stream.h"

#include <algorithm>
#include <cstring>

namespace travo {

namespace {
constexpr size_t kBufSize = 64 * 1024;
constexpr char kCtrlZ = 0x1a;

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

TextStream::TextStream(std::unique_ptr<ByteChannel> channel, OpenMode mode)
    : channel_(std::move(channel)), mode_(mode), capacity_(kBufSize) {}

char* TextStream::buffer() {
    if (!buf_) buf_.reset(new char[capacity_]);
    return buf_.get();
}

// A size out of range, or one that comes after the buffer was allocated, is ignored. The lower
// bound of 2 lets write() fit a CR LF pair into an empty buffer.
void TextStream::set_buffer_size(size_t size) {
    if (!buf_ && size >= 2 && size <= kBufSize) capacity_ = size;
}

TextStream::~TextStream() { close(); }

// Makes sure at least one unread byte is buffered. The channel is read only once everything
// buffered was taken, so the new block may overwrite the old one from its start.
bool TextStream::fill() {
    if (pos_ < end_) return true;
    if (eof_) return false;
    long n = channel_->read(buffer(), capacity_);
    if (n <= 0) {
        if (n < 0) failed_ = true;
        eof_ = true;
        return false;
    }
    // Text mode ends the file at the first Ctrl-Z: nothing after it is read.
    const void* z = std::memchr(buf_.get(), kCtrlZ, static_cast<size_t>(n));
    pos_ = 0;
    // The Ctrl-Z stays outside end_: when one read brings "ab", Ctrl-Z and "cd", end_ becomes 2
    // and both letters are still delivered before the end.
    end_ = z ? static_cast<size_t>(static_cast<const char*>(z) - buf_.get()) : static_cast<size_t>(n);
    if (z) eof_ = true;
    return end_ > 0;
}

bool TextStream::read_more() {
    if (closed_ || eof_) return false;
    char* b = buffer();
    // The unread bytes move to the front and the read lands behind them: with a capacity of 100
    // and 30 bytes kept, at most 70 more are asked for.
    const size_t kept = end_ - pos_;
    if (kept == capacity_) return false;
    std::memmove(b, b + pos_, kept);
    pos_ = 0;
    end_ = kept;
    long n = channel_->read(b + kept, capacity_ - kept);
    if (n <= 0) {
        if (n < 0) failed_ = true;
        eof_ = true;
        return false;
    }
    // Text mode ends the file at the first Ctrl-Z, as fill() does.
    const void* z = std::memchr(b + kept, kCtrlZ, static_cast<size_t>(n));
    end_ = z ? static_cast<size_t>(static_cast<const char*>(z) - b) : kept + static_cast<size_t>(n);
    if (z) eof_ = true;
    return end_ > kept;
}

bool TextStream::at_end() { return closed_ || !fill(); }

int TextStream::get() {
    if (closed_ || !fill()) return -1;
    unsigned char c = static_cast<unsigned char>(buf_[pos_++]);
    if (c == '\r') {
        // The CR may be the last byte buffered, so fill() may replace the block here; c was copied
        // out before. A CR with no line feed after it is returned as it is.
        if (fill() && buf_[pos_] == '\n') {
            ++pos_;
            return '\n';
        }
    }
    return c;
}

bool TextStream::read_token(std::string& token, size_t max) {
    token.clear();
    if (closed_) return false;
    // White space first; CR is white space, so CR LF needs no translation here.
    for (;;) {
        if (!fill()) return false;
        while (pos_ < end_ && is_space(static_cast<unsigned char>(buf_[pos_]))) ++pos_;
        if (pos_ < end_) break;
    }
    // With max 8, a token of 12 bytes yields 9 and leaves 3 unread. SIZE_MAX is not raised, since
    // adding 1 would wrap to 0.
    const size_t most = max == SIZE_MAX ? max : max + 1;
    for (;;) {
        size_t start = pos_;
        size_t stop = pos_ + std::min(end_ - pos_, most - token.size());
        while (pos_ < stop && !is_space(static_cast<unsigned char>(buf_[pos_]))) ++pos_;
        token.append(buf_.get() + start, pos_ - start);
        // Bytes left over mean the scan stopped at white space or at the limit. Otherwise the
        // token may go on in the next block, and the end of the file ends it too.
        if (pos_ < end_ || token.size() >= most || !fill()) return true;
    }
}

void TextStream::skip_line() {
    if (closed_) return;
    while (fill()) {
        const void* lf = std::memchr(buf_.get() + pos_, '\n', end_ - pos_);
        if (lf) {
            pos_ = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get()) + 1;
            return;
        }
        pos_ = end_;
    }
}

void TextStream::read_line(std::string& line) {
    line.clear();
    if (closed_) return;
    while (fill()) {
        const char* at = buf_.get() + pos_;
        const void* lf = std::memchr(at, '\n', end_ - pos_);
        size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - at) : end_ - pos_;
        line.append(at, n);
        pos_ += n;
        if (lf) {
            ++pos_;
            break;
        }
    }
    // Checked on the whole line, because the CR and its line feed may come in different blocks.
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

void TextStream::write(std::string_view text) {
    if (closed_ || mode_ != OpenMode::Write) {
        failed_ = true;
        return;
    }
    // Runs without a line feed go in whole; each line feed becomes CR LF
    // (or stays as it is).
    while (!text.empty()) {
        size_t lf = text.find('\n');
        size_t run = lf == std::string_view::npos ? text.size() : lf;
        while (run > 0) {
            if (end_ == capacity_) flush();
            size_t k = std::min(run, capacity_ - end_);
            std::memcpy(buffer() + end_, text.data(), k);
            end_ += k;
            text.remove_prefix(k);
            run -= k;
        }
        if (lf == std::string_view::npos) break;
        if (end_ + 2 > capacity_) flush();
        char* b = buffer();
        if (!lf_only_) b[end_++] = '\r';
        b[end_++] = '\n';
        text.remove_prefix(1);
    }
}

// Empties the buffer even when the channel fails, so write() finds room afterwards and its loop
// ends; the failure stays in failed_.
void TextStream::flush() {
    if (mode_ != OpenMode::Write || end_ == 0) return;
    if (!channel_->write(buf_.get(), end_)) failed_ = true;
    end_ = 0;
}

bool TextStream::sync() {
    if (closed_) return !failed_;
    flush();
    if (reserved_) {
        channel_->release();
        reserved_ = false;
    }
    return !failed_;
}

bool TextStream::reserve(size_t n) {
    if (!sync()) return false;
    // Set before the channel answers, so a refused reservation is released at the next sync() as
    // well.
    reserved_ = true;
    return channel_->reserve(n);
}

bool TextStream::close() {
    if (closed_) return !failed_;
    // Must come before closed_ is set: sync() returns early on a closed stream, and the buffered
    // bytes would be lost.
    sync();
    if (!channel_->close()) failed_ = true;
    closed_ = true;
    return !failed_;
}

int64_t TextStream::length() { return closed_ ? -1 : channel_->length(); }

}  // namespace travo
