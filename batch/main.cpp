// tovalix-batch: the command line: options, the input file, the locale's decimal separator.
// What differs between operating systems stays behind Platform.h.
#include "BatchRunner.h"
#include "Columns.h"
#include "CliMessages.h"
#include "Platform.h"
#include "RowNotes.h"

#include "NumberText.h"

#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInput = 1;

// The help text; the column names, the spellings and added columns come from Columns.h, the
// warning limits from RowNotes.h.
std::string HelpTextWithTables() {
    using namespace tovalix::batch;
    using tovalix::kSexEmpty, tovalix::kSexMale, tovalix::kSexFemale;
    std::string names;
    for (const InputColumn& column : kInputColumns) {
        names += "    ";
        bool first = true;
        for (const std::string_view name : column.names) {
            if (name.empty())
                continue;
            names += first ? "" : ", ";
            names += name;
            first = false;
        }
        names += "\n";
    }
    return tovalix::batch::HelpText(names, LimitsText(), AddedColumnsLine(), SexSpellingsOf(kSexEmpty),
                                    SexSpellingsOf(kSexMale), SexSpellingsOf(kSexFemale),
                                    CauseSpellings(), DipstickSpellings(), HaematuriaSpellings(),
                                    EquationsHelp());
}

int UsageError(const std::string& message) {
    using namespace tovalix::batch;
    MessageOutput() << kProgramPrefix << message << "\n" << kUsageHint;
    return kExitUsage;
}

// The separator a --decimal-separator value names: exactly one UTF-8 character.
std::optional<char32_t> DecimalSeparatorFromOption(std::string_view value) {
    const char32_t separator = tovalix::DecimalSeparatorFromSetting(value);
    // The engine falls back to "." for anything but one character; here that is a mistake.
    if (separator == U'.' && value != ".")
        return std::nullopt;
    return separator;
}

// TOVALIX_BATCH_WORKERS: how many worker threads calculate (0: none, the reading thread
// calculates alone); unset or unreadable, one fewer than the cores.
void ApplyWorkerSetting(tovalix::batch::BatchSettings& settings) {
    const char* const value = std::getenv("TOVALIX_BATCH_WORKERS");
    if (value == nullptr)
        return;
    unsigned workers = 0;
    const std::string_view text(value);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), workers);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || workers > 256)
        return;
    if (workers == 0)
        settings.useWorkerThread = false;
    else
        settings.workerThreads = workers;
}

// Lower-case ASCII, for option values.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<tovalix::batch::InputEncodingChoice> InputEncodingFromOption(std::string_view value) {
    using tovalix::batch::InputEncodingChoice;
    const std::string v = Lower(value);
    if (v == "utf-8" || v == "utf8")
        return InputEncodingChoice::Utf8;
    if (v == "cp932" || v == "shift_jis" || v == "sjis" || v == "windows-31j")
        return InputEncodingChoice::Cp932;
    return std::nullopt;
}

std::optional<tovalix::batch::OutputEncodingChoice> OutputEncodingFromOption(std::string_view value) {
    using tovalix::batch::OutputEncodingChoice;
    const std::string v = Lower(value);
    if (v == "utf-8" || v == "utf8")
        return OutputEncodingChoice::Utf8;
    if (v == "utf-8-bom" || v == "utf8-bom")
        return OutputEncodingChoice::Utf8WithByteOrderMark;
    if (v == "cp932" || v == "shift_jis" || v == "sjis" || v == "windows-31j")
        return OutputEncodingChoice::Cp932;
    return std::nullopt;
}

}  // namespace

int tovalix::batch::BatchMain(const std::vector<std::string>& arguments) {
    using namespace tovalix::batch;
    BatchSettings settings;
    settings.decimalSeparator = LocaleDecimalSeparator();
    ApplyWorkerSetting(settings);
    const int argc = static_cast<int>(arguments.size());

    std::optional<std::string> path;
    bool optionsEnded = false;
    bool writeTemplate = false;
    std::optional<std::string> columnList;
    std::optional<std::string> summaryPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument == "--help" || argument == "-h") {
                TextOutput() << HelpTextWithTables();
                return 0;
            }
            if (argument == "--version") {
                TextOutput() << "tovalix-batch " TOVALIX_VERSION "\n";
                return 0;
            }
            if (argument == "--crlf" || argument == "--lf") {
                settings.lineEnd = argument == "--crlf" ? LineEndChoice::CrLf : LineEndChoice::Lf;
                continue;
            }
            if (argument == "--template") {
                writeTemplate = true;
                continue;
            }
            if (argument == "--no-header") {
                settings.noHeader = true;
                continue;
            }
            // Options with a value: "--name value" or "--name=value".
            std::string_view name = argument;
            std::optional<std::string_view> value;
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
            if (name != "--decimal-separator" && name != "--encoding" && name != "--output-encoding" &&
                name != "--columns" && name != "--course-summary" && name != "--equations" &&
                name != "--cr-unit")
                return UsageError(UnknownOptionMessage(argument));
            if (!value) {
                if (i + 1 == argc)
                    return UsageError(MissingValueMessage(name));
                value = arguments[++i];
            }
            if (name == "--decimal-separator") {
                const std::optional<char32_t> separator = DecimalSeparatorFromOption(*value);
                if (!separator)
                    return UsageError(BadDecimalSeparatorMessage(*value));
                settings.decimalSeparator = *separator;
            } else if (name == "--equations") {
                const tovalix::equations::Selection selection = tovalix::equations::ResolveEquations(*value);
                if (!selection.ok)
                    return UsageError(selection.error);
                settings.equations = EquationSet::Of(selection);
            } else if (name == "--cr-unit") {
                const std::optional<CreatinineUnit> unit = CreatinineUnitNamed(*value);
                if (!unit)
                    return UsageError(BadCreatinineUnitMessage(*value));
                settings.creatinineUnit = *unit;
            } else if (name == "--course-summary") {
                summaryPath = std::string(*value);
            } else if (name == "--columns") {
                const HeaderMapping mapping = MapColumnList(*value);
                if (!mapping.problem.empty())
                    return UsageError(mapping.problem);
                columnList = std::string(*value);
            } else if (name == "--encoding") {
                const auto encoding = InputEncodingFromOption(*value);
                if (!encoding)
                    return UsageError(BadEncodingMessage(*value));
                settings.inputEncoding = *encoding;
            } else {
                const auto encoding = OutputEncodingFromOption(*value);
                if (!encoding)
                    return UsageError(BadOutputEncodingMessage(*value));
                settings.outputEncoding = *encoding;
            }
            continue;
        }
        if (path)
            return UsageError(TwoInputFilesMessage(*path, argument));
        path = std::string(argument);
    }

    // Pipe mode needs both: the positions say what a header would have said.
    if (settings.noHeader != columnList.has_value())
        return UsageError(settings.noHeader ? NoHeaderWithoutColumnsMessage() : ColumnsWithoutNoHeaderMessage());
    if (columnList)
        settings.columnList = *columnList;

    if (writeTemplate) {
        if (path)
            return UsageError(TemplateWithFileMessage(*path));
        return WriteTemplate(TableOutput(), MessageOutput(), settings);
    }

    // The course's summary file is opened first, so that a run is not spent on an output
    // that cannot be written.
    std::ofstream summary;
    if (summaryPath) {
        if (settings.noHeader)
            return UsageError(CourseSummaryWithoutHeaderMessage());
        const std::u8string utf8(summaryPath->begin(), summaryPath->end());
        errno = 0;
        summary.open(std::filesystem::path(utf8), std::ios::binary | std::ios::trunc);
        if (!summary) {
            MessageOutput() << kProgramPrefix << *summaryPath << ": "
                            << CannotWriteMessage(OpenFailureReason(errno)) << "\n";
            return kExitInput;
        }
    }
    std::ostream* const summaryStream = summaryPath ? &summary : nullptr;

    if (!path || *path == "-")
        return RunBatch(TableInput(), TableOutput(), MessageOutput(), settings, summaryStream, false);

    const OpenedInput file = OpenInputFile(*path);
    if (file.isDirectory) {
        MessageOutput() << kProgramPrefix << *path << ": " << CannotOpenMessage(kIsDirectoryReason) << "\n";
        return kExitInput;
    }
    if (!file.stream) {
        MessageOutput() << kProgramPrefix << *path << ": "
                        << CannotOpenMessage(OpenFailureReason(file.error)) << "\n";
        return kExitInput;
    }
    settings.inputName = *path;
    // A regular file can be read twice (a table of visits whose patients come together is then
    // held one patient at a time); a pipe or a device cannot.
    std::error_code ignored;
    const bool regularFile =
        std::filesystem::is_regular_file(std::filesystem::path(std::u8string(path->begin(), path->end())), ignored);
    return RunBatch(*file.stream, TableOutput(), MessageOutput(), settings, summaryStream, regularFile);
}
