// The platform seam on Windows: wide arguments and file names, binary standard streams,
// messages to a console in UTF-16, and the user's locale's decimal separator.
#include "Platform.h"

#include "WindowsText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tovalix::batch {

namespace {

// How many bytes at the start of `text` are whole UTF-8 characters (a character cut off at the
// end waits for the rest).
std::size_t WholeCharacters(const std::string& text) {
    std::size_t end = text.size();
    std::size_t back = 0;
    while (back < 3 && back < end && (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back < end) {
        const unsigned char lead = static_cast<unsigned char>(text[end - 1 - back]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > back + 1)
            end -= back + 1;
    }
    return end;
}

// The program's own words on a standard handle: UTF-16 through WriteConsoleW when the handle is
// a console (whatever its code page), the UTF-8 bytes themselves when it is a file or a pipe.
class MessageBuffer : public std::streambuf {
public:
    MessageBuffer(DWORD which, FILE* file) : handle_(GetStdHandle(which)), file_(file) {
        DWORD mode = 0;
        console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
                   GetConsoleMode(handle_, &mode) != 0;
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof())
            pending_ += static_cast<char>(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        const std::size_t whole = WholeCharacters(pending_);
        if (whole == 0)
            return 0;
        if (console_) {
            const std::wstring wide = win32::Widen(std::string_view(pending_).substr(0, whole));
            DWORD written = 0;
            WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            std::fwrite(pending_.data(), 1, whole, file_);
            std::fflush(file_);
        }
        pending_.erase(0, whole);
        return 0;
    }

private:
    HANDLE handle_;
    FILE* file_;
    bool console_ = false;
    std::string pending_;
};

// An input file read through the C library's FILE, which _wfopen opens by its UTF-16 name.
class FileBuffer : public std::streambuf {
public:
    // Unbuffered in the C library: a large read goes from the file to the reader's buffer.
    explicit FileBuffer(FILE* file) : file_(file) { std::setvbuf(file_, nullptr, _IONBF, 0); }
    ~FileBuffer() override { std::fclose(file_); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int_type underflow() override {
        const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, file_);
        if (got == 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }
    // The batch run reads in large chunks: what the buffer holds, then straight into the chunk.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize got = std::min<std::streamsize>(n, egptr() - gptr());
        if (got > 0) {
            std::memcpy(s, gptr(), static_cast<std::size_t>(got));
            gbump(static_cast<int>(got));
        }
        if (got < n)
            got += static_cast<std::streamsize>(
                std::fread(s + got, 1, static_cast<std::size_t>(n - got), file_));
        return got;
    }

private:
    FILE* file_;
    char buffer_[1 << 16];
};

class FileStream : public std::istream {
public:
    explicit FileStream(FILE* file) : std::istream(nullptr), buffer_(file) { rdbuf(&buffer_); }

private:
    FileBuffer buffer_;
};

}  // namespace

std::istream& TableInput() { return std::cin; }
std::ostream& TableOutput() { return std::cout; }
std::ostream& MessageOutput() {
    static MessageBuffer buffer(STD_ERROR_HANDLE, stderr);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);  // each message goes out at once, as standard error's do
    return stream;
}

std::ostream& TextOutput() {
    static MessageBuffer buffer(STD_OUTPUT_HANDLE, stdout);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);
    return stream;
}

char32_t LocaleDecimalSeparator() { return win32::UserDecimalSeparator(); }

OpenedInput OpenInputFile(const std::string& path) {
    OpenedInput opened;
    const std::wstring wide = win32::Widen(path);
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::path(wide), ignored)) {
        opened.isDirectory = true;
        return opened;
    }
    errno = 0;
    FILE* file = _wfopen(wide.c_str(), L"rb");
    if (file == nullptr) {
        opened.error = errno;
        return opened;
    }
    opened.stream = std::make_unique<FileStream>(file);
    return opened;
}

}  // namespace tovalix::batch

// Short copies and searches, for this program alone. The C library's memcpy and memchr are
// imported from msvcrt.dll, whose copies under wine take several times as long for the few bytes
// of a cell as a native one, and whose memchr reads a byte at a time; the batch run makes
// tens of millions of such calls (every number it formats, every line it splits). These are
// the plain operations, with no table and nothing locale-dependent.
extern "C" void* memcpy(void* destination, const void* source, std::size_t size) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (size <= 16) {
        // Two copies that overlap in the middle cover every length from a word to twice it.
        if (size >= 8) {
            std::uint64_t head, tail;
            __builtin_memcpy(&head, s, 8);
            __builtin_memcpy(&tail, s + size - 8, 8);
            __builtin_memcpy(d, &head, 8);
            __builtin_memcpy(d + size - 8, &tail, 8);
        } else if (size >= 4) {
            std::uint32_t head, tail;
            __builtin_memcpy(&head, s, 4);
            __builtin_memcpy(&tail, s + size - 4, 4);
            __builtin_memcpy(d, &head, 4);
            __builtin_memcpy(d + size - 4, &tail, 4);
        } else if (size > 0) {
            const unsigned char first = s[0], middle = s[size / 2], last = s[size - 1];
            d[0] = first;
            d[size / 2] = middle;
            d[size - 1] = last;
        }
        return destination;
    }
    // Longer copies: the processor's string move, fast for any length on current x86-64.
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
    return destination;
}

extern "C" void* memchr(const void* bytes, int c, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto byte = static_cast<unsigned char>(c);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t pattern = kOnes * byte;
    std::size_t at = 0;
    // Eight bytes at a time: a word has a zero byte where it equals the byte looked for.
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        __builtin_memcpy(&word, p + at, 8);
        word ^= pattern;
        if (((word - kOnes) & ~word & kHighs) != 0)
            break;
    }
    for (; at < size; ++at)
        if (p[at] == byte)
            return const_cast<unsigned char*>(p + at);
    return nullptr;
}

int wmain(int argc, wchar_t** argv) {
    // The table's bytes go through as they are: no CR added before LF, no ^Z as the end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(tovalix::win32::Narrow(argv[i]));
    return tovalix::batch::BatchMain(arguments);
}
