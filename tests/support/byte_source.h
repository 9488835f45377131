// A master file's bytes as a stream reads them, from a string.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_stream.h"

namespace travo::test {

class Bytes : public ByteChannel {
public:
    explicit Bytes(std::string data) : data_(std::move(data)) {}
    long read(char* buf, size_t n) override {
        const size_t k = data_.copy(buf, n, at_);
        at_ += k;
        return static_cast<long>(k);
    }
    bool write(const char*, size_t) override { return false; }
    int64_t length() override { return static_cast<int64_t>(data_.size()); }
    bool close() override { return true; }

private:
    std::string data_;
    size_t at_ = 0;
};

}  // namespace travo::test
