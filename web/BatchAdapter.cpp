// The page's one way into the batch library: a whole CSV file's bytes in, the result file's
// bytes, the diagnostics, the rows written and the exit code out, with progress reported as the
// input is read. Memory in, memory out: no iostreams, which would double the page's engine.
#include "BatchRunner.h"
#include "ByteIo.h"
#include "NumberText.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>

namespace {

// The input a window at a time; each window reports how far it got.
class ProgressSource final : public tovalix::batch::ByteSource {
public:
    ProgressSource(const char* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (done_ < size_)
            EM_ASM({ if (Module.tovalixProgress) Module.tovalixProgress($0, $1); }, done_, size_);
        tovalix::batch::MemorySource rest(std::string_view(data_ + done_, size_ - done_));
        const std::size_t count = rest.Read(buffer, size);
        done_ += count;
        return count;
    }
    bool Failed() const override { return false; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t done_ = 0;
};

struct BatchReply {
    tovalix::batch::StringSink output;
    tovalix::batch::StringSink diagnostics;
    std::size_t rows = 0;
};
BatchReply reply;

}  // namespace

extern "C" {

// Runs a whole file; the reply stays until the next run. `separatorSetting` is a locale's
// decimal-separator text, `inputName` names the file in messages. Returns the exit code.
EMSCRIPTEN_KEEPALIVE int tovalix_batch_run(const char* data, std::size_t size,
                                           const char* separatorSetting, const char* inputName) {
    tovalix::batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    settings.inputName = inputName;
    // The rows as the batch library counted them: a quoted cell may span lines, and a file may
    // end its lines with CR alone.
    settings.onProgress = [](std::size_t rowsDone) { reply.rows = rowsDone; };
    ProgressSource input(data, size);
    return tovalix::batch::RunBatch(input, reply.output, reply.diagnostics, settings);
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_output() { return reply.output.text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_output_size() { return reply.output.text.size(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_diagnostics() { return reply.diagnostics.text.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_rows() { return reply.rows; }

// Gives the memory of the last reply back before the next file.
EMSCRIPTEN_KEEPALIVE void tovalix_batch_release() { reply = BatchReply{}; }

}  // extern "C"
