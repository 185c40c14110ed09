// The page's one way into the batch library: a whole CSV file's bytes in, the result file's
// bytes, the diagnostics and the exit code out, with progress reported as the input is read.
#include "BatchRunner.h"
#include "NumberText.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Hands the input to the reader a window at a time; each new window reports how far it got.
class ProgressBuffer : public std::streambuf {
public:
    ProgressBuffer(char* data, std::size_t size) : data_(data), size_(size) { setg(data, data, data); }

protected:
    int_type underflow() override {
        const std::size_t done = static_cast<std::size_t>(egptr() - data_);
        if (done >= size_)
            return traits_type::eof();
        const std::size_t next = std::min(size_, done + kWindow);
        setg(data_ + done, data_ + done, data_ + next);
        EM_ASM({ if (Module.tovalixProgress) Module.tovalixProgress($0, $1); }, done, size_);
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::size_t kWindow = 256 * 1024;
    char* data_;
    std::size_t size_;
};

struct BatchReply {
    std::string output;
    std::string diagnostics;
    int exitCode = 0;
};
BatchReply reply;

}  // namespace

extern "C" {

// Runs a whole file; the reply stays until the next run. `separatorSetting` is a locale's
// decimal-separator text, `inputName` names the file in messages.
EMSCRIPTEN_KEEPALIVE int tovalix_batch_run(char* data, std::size_t size,
                                           const char* separatorSetting, const char* inputName) {
    tovalix::batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    settings.inputName = inputName;
    ProgressBuffer buffer(data, size);
    std::istream input(&buffer);
    std::ostringstream output, diagnostics;
    reply.exitCode = tovalix::batch::RunBatch(input, output, diagnostics, settings);
    reply.output = std::move(output).str();
    reply.diagnostics = std::move(diagnostics).str();
    return reply.exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_output() { return reply.output.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_output_size() { return reply.output.size(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_diagnostics() { return reply.diagnostics.c_str(); }

// Gives the memory of the last reply back before the next file.
EMSCRIPTEN_KEEPALIVE void tovalix_batch_release() { reply = BatchReply{}; }

}  // extern "C"
