// The batch run over iostreams, for the command line and the tests. Kept apart from
// BatchRunner.cpp so that a program calling only the byte interfaces links no iostreams.
#include "BatchRunner.h"

#include <istream>
#include <ostream>

namespace tovalix::batch {

namespace {

class StreamSource final : public ByteSource {
public:
    // Asking for offset 0 from the current position moves nothing and yields where the stream
    // stands, or -1 if it cannot seek. A later Rewind therefore returns to that point, not
    // necessarily to byte 0.
    StreamSource(std::istream& input, bool readAgain)
        : input_(input),
          start_(readAgain ? input.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) : std::streampos(-1)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (!input_)
            return 0;
        input_.read(buffer, static_cast<std::streamsize>(size));
        // The last block may be short: with 10 bytes left and a size of 4096, read() sets eofbit
        // and failbit but gcount() is 10. The next call then returns 0 at the check above.
        return static_cast<std::size_t>(input_.gcount());
    }
    // Tests badbit alone, because reaching the end of input also sets failbit.
    bool Failed() const override { return input_.bad(); }
    bool CanRewind() const override { return start_ != std::streampos(-1); }
    bool Rewind() override {
        if (!CanRewind() || input_.bad())
            return false;
        // Reading to the end leaves failbit set, and seekg would fail without this reset.
        input_.clear();
        return static_cast<bool>(input_.seekg(start_));
    }

private:
    std::istream& input_;
    std::streampos start_;  // where the input began; -1 when it cannot be read again
};

class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::ostream& output) : output_(output) {}
    bool Write(std::string_view bytes) override {
        output_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // An error state stays on the stream, so writes after a failed one also return false.
        return static_cast<bool>(output_);
    }
    bool Flush() override { return static_cast<bool>(output_.flush()); }

private:
    std::ostream& output_;
};

}  // namespace

int RunBatch(std::istream& input, std::ostream& output, std::ostream& diagnostics,
             const BatchSettings& settings, std::ostream* courseSummary, bool readAgain) {
    StreamSource source(input, readAgain);
    StreamSink out(output), messages(diagnostics);
    // Without a stream, any sink already in settings.courseSummary stays in force.
    if (courseSummary == nullptr)
        return RunBatch(source, out, messages, settings);
    StreamSink summary(*courseSummary);
    // The copy leaves the caller's settings untouched; its pointer to the local `summary` is valid
    // only during this call.
    BatchSettings withSummary = settings;
    withSummary.courseSummary = &summary;
    return RunBatch(source, out, messages, withSummary);
}

int WriteTemplate(std::ostream& output, std::ostream& diagnostics, const BatchSettings& settings) {
    StreamSink out(output), messages(diagnostics);
    return WriteTemplate(out, messages, settings);
}

}  // namespace tovalix::batch
