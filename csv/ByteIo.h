// Where a batch run reads its bytes and writes its output and messages. The command line gives
// it streams (BatchStreams.cpp); the web page gives it memory, so that its WebAssembly carries
// no iostreams and no locale machinery.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tovalix::csv {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `buffer`, or fills less only at the end of the input or on a read error (after
    // which Failed() is true).
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    virtual bool Failed() const = 0;
    // Whether the input can be read again from its start (a file can, a pipe cannot), and
    // going back there; false when it cannot.
    virtual bool CanRewind() const { return false; }
    virtual bool Rewind() { return false; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be written.
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Flush() { return true; }
};

// Bytes already in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes), rest_(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = size < rest_.size() ? size : rest_.size();
        if (count > 0)
            std::memcpy(buffer, rest_.data(), count);
        rest_.remove_prefix(count);
        return count;
    }
    bool Failed() const override { return false; }
    bool CanRewind() const override { return true; }
    bool Rewind() override {
        rest_ = bytes_;
        return true;
    }

private:
    std::string_view bytes_;
    std::string_view rest_;
};

// Appends to a string.
class StringSink final : public ByteSink {
public:
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

}  // namespace tovalix::csv
