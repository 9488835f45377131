// Where a report or a --json file may go besides a regular file: standard
// output, a character device (/dev/null, a terminal) or a pipe
// (>(jq ...)). Such a target is written as a stream: nothing is truncated,
// no room is taken ahead, and a reader that goes away ends the writing, not
// the run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace travo::linux_cli {

// "-" and the names Linux gives the process's own standard output: one
// target, whatever standard output is (a file, a pipe, a terminal).
bool names_stdout(std::string_view path);
// Whether the path leads, links followed, to a character device or a pipe.
bool is_stream_target(const std::string& path);
// Opens such a target for writing, without waiting for a reader to come
// (a pipe nobody reads is refused); -1 with the system's reason in why.
int open_stream_target(const std::string& path, std::string& why);
// Why a file at path cannot be opened to be written, as far as it can be
// told without writing: the system's reason, or what the file is.
std::string why_not_writable(const std::string& path);

// Whether a failed write failed because the reader went away.
bool reader_gone(int error);

// A report written to a stream. Once the reader is gone every write is
// dropped and told done, so the compare goes on to its own status; room is
// then refused, so no removal starts whose line could not be written.
class StreamChannel : public ByteChannel {
public:
    // owned: closed at the end (a device or pipe opened for the run; not
    // standard output). gone and error are the platform's, for the message.
    StreamChannel(int fd, bool owned, bool& gone, int& error, std::function<void()> before_write)
        : fd_(fd), owned_(owned), gone_(gone), error_(error), before_write_(std::move(before_write)) {}
    ~StreamChannel() override { close(); }
    long read(char*, size_t) override { return -1; }
    bool write(const char* buf, size_t n) override;
    int64_t length() override { return -1; }
    bool reserve(size_t) override { return !gone_; }
    bool close() override;

private:
    int fd_;
    bool owned_;
    bool& gone_;
    int& error_;
    std::function<void()> before_write_;
};

}  // namespace travo::linux_cli
