// The table entry point: the same cells as the CSV run for the same texts, numbers read as the
// texts a person would type for them, values and codes on request, and the table's problems.
#include "BatchRunner.h"
#include "Columns.h"
#include "Examples.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tovalix;
using namespace tovalix::batch;

// A table of text columns, kept with the views AssessTable reads.
struct TextTable {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> cells;  // by column
    std::vector<std::vector<std::string_view>> views;
    std::vector<TableColumn> columns;

    void Freeze() {
        views.clear();
        columns.clear();
        for (const auto& column : cells)
            views.emplace_back(column.begin(), column.end());
        for (std::size_t i = 0; i < names.size(); ++i)
            columns.push_back({names[i], CellKind::Text, views[i].data()});
    }
    std::size_t Rows() const { return cells.empty() ? 0 : cells[0].size(); }
};

// Every added cell, row by row, as the texts of a run.
std::vector<std::vector<std::string>> TextsOf(std::span<const TableColumn> columns, std::size_t rows,
                                              TableSettings settings = {}) {
    std::vector<std::vector<std::string>> out;
    const std::string problem = AssessTable(columns, rows, settings, [&](const TableChunk& chunk) {
        EXPECT_EQ(chunk.FirstRow(), out.size());
        for (std::size_t row = 0; row < chunk.Rows(); ++row) {
            std::vector<std::string>& cells = out.emplace_back();
            for (std::size_t c = 0; c < kAddedColumns.size(); ++c)
                if (Added(kAddedColumns[c], false))
                    cells.emplace_back(chunk.Text(c, row));
        }
    });
    EXPECT_EQ(problem, "");
    return out;
}

// The CSV run's added cells for the same table written as CSV (no cell needs quoting here).
std::vector<std::vector<std::string>> CliTextsOf(const TextTable& table) {
    std::string csv;
    for (std::size_t i = 0; i < table.names.size(); ++i)
        csv += (i ? "," : "") + table.names[i];
    csv += "\n";
    for (std::size_t row = 0; row < table.Rows(); ++row) {
        for (std::size_t i = 0; i < table.names.size(); ++i)
            csv += (i ? "," : "") + table.cells[i][row];
        csv += "\n";
    }
    std::istringstream in(csv);
    std::ostringstream out, err;
    BatchSettings settings;
    EXPECT_EQ(RunBatch(in, out, err, settings), 0) << err.str();
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t field = 0;; ++field) {
            const std::size_t comma = line.find(',', start);
            if (field >= table.names.size())
                cells.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

const std::vector<std::string> kExampleNames = {"worked-male", "worked-female", "worked-male-uacr45",
                                                "published-female-70"};
const std::vector<std::string> kInputNames = {"age", "sex", "height", "weight", "cr", "cysc", "uacr", "upcr"};

TEST(Table, ExamplesGiveTheirCellsFromTextsAndFromNumbers) {
    TextTable texts;
    texts.names = kInputNames;
    texts.cells.resize(kInputNames.size());
    std::vector<std::vector<double>> numbers(kInputNames.size());
    for (const std::string& name : kExampleNames) {
        const auto& example = tovalix::examples::Get(name);
        for (std::size_t i = 0; i < kInputNames.size(); ++i) {
            texts.cells[i].push_back(example[kInputNames[i]]);
            numbers[i].push_back(example[kInputNames[i]].empty() ? NAN : std::stod(example[kInputNames[i]]));
        }
    }
    texts.Freeze();
    std::vector<TableColumn> numberColumns;
    for (std::size_t i = 0; i < kInputNames.size(); ++i)
        numberColumns.push_back({kInputNames[i], CellKind::Float64, numbers[i].data()});

    const auto fromTexts = TextsOf(texts.columns, texts.Rows());
    const auto fromNumbers = TextsOf(numberColumns, texts.Rows());
    ASSERT_EQ(fromTexts.size(), kExampleNames.size());
    for (std::size_t row = 0; row < kExampleNames.size(); ++row) {
        const auto& example = tovalix::examples::Get(kExampleNames[row]);
        for (std::size_t c = 0; c + 2 < fromTexts[row].size(); ++c)  // all but error and warning
            EXPECT_EQ(fromTexts[row][c], example[kAddedColumns[c].name])
                << kExampleNames[row] << " " << kAddedColumns[c].name;
        EXPECT_EQ(fromTexts[row], fromNumbers[row]) << kExampleNames[row];
    }
    EXPECT_EQ(fromTexts, CliTextsOf(texts));
}

TEST(Table, EveryKindOfCellGivesTheCellsOfItsText) {
    // The number columns' texts as std::to_chars writes them, and oddities of every sort: missing
    // cells, the sex's spellings, unreadable and out-of-range values, a row that faults.
    struct Row {
        std::string age, sex, cr, cysc;
    };
    const std::vector<Row> rows = {
        {"60", "1", "0.9", "0.8"},       {"60", "Female", "0.30000000000000004", "1e-07"},
        {"", "", "", ""},                {"75", "男性", "1.2", ""},
        {"45", "x", "0.9", "0.8"},       {"150", "２", "25", "12"},
        {"60", "1", "0", "0.8"},         {"-0", "f", "-0", "inf"},
        {"60", "m", "1e+300", "0.8"},    {"18", "0", "0.5", "0.1"},
    };
    TextTable texts;
    texts.names = {"年齢", "性別", "Cr(mg/dl)", "Cys-C", "note"};
    texts.cells.resize(5);
    std::vector<std::int32_t> ages;
    std::vector<std::uint8_t> ageMissing;
    std::vector<double> crs;
    std::vector<float> cyscs;
    for (const Row& row : rows) {
        texts.cells[0].push_back(row.age);
        texts.cells[1].push_back(row.sex);
        texts.cells[2].push_back(row.cr);
        texts.cells[3].push_back(row.cysc);
        texts.cells[4].push_back("ignored");
        ages.push_back(row.age.empty() ? 0 : std::stoi(row.age));
        ageMissing.push_back(row.age.empty());
        crs.push_back(row.cr.empty() ? NAN : std::stod(row.cr));
        cyscs.push_back(row.cysc.empty() ? NAN : std::stof(row.cysc));
    }
    texts.Freeze();
    const auto expected = CliTextsOf(texts);
    EXPECT_EQ(TextsOf(texts.columns, texts.Rows()), expected);

    // The same as numbers, each kind of column, but for "-0" as an age (an integer has no -0)
    // and the float Cys-C 1e-07, whose float text is its own.
    std::vector<TableColumn> mixed = texts.columns;
    mixed[0] = {"年齢", CellKind::Int32, ages.data(), ageMissing.data()};
    mixed[2] = {"Cr(mg/dl)", CellKind::Float64, crs.data()};
    mixed[3] = {"Cys-C", CellKind::Float32, cyscs.data()};
    const auto fromNumbers = TextsOf(mixed, texts.Rows());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].age != "-0") {
            EXPECT_EQ(fromNumbers[row], expected[row]) << "row " << row;
        }
    }

    EXPECT_EQ(NumberCellText(60.0, U'.'), "60");
    EXPECT_EQ(NumberCellText(0.1 + 0.2, U'.'), "0.30000000000000004");
    EXPECT_EQ(NumberCellText(0.9, U','), "0,9");
    EXPECT_EQ(NumberCellText(NAN, U'.'), "");
    // Fixed notation where people write numbers so, as Python's repr.
    EXPECT_EQ(NumberCellText(100000.0, U'.'), "100000");
    EXPECT_EQ(NumberCellText(0.0001, U'.'), "0.0001");
    EXPECT_EQ(NumberCellText(1e16, U'.'), "1e+16");
    EXPECT_EQ(NumberCellText(1.2f, U','), "1,2");
}

TEST(Table, ValuesAreTheStoredNumbersAndCategoriesTheirLevels) {
    const auto& male = tovalix::examples::Get("worked-male-uacr45");
    TextTable texts;
    texts.names = kInputNames;
    for (const std::string& name : kInputNames)
        texts.cells.push_back({male[name], ""});  // the example, then a row with nothing
    texts.Freeze();
    TableSettings settings;
    settings.output = TableOutput::Values;
    std::size_t seen = 0;
    AssessTable(texts.columns, 2, settings, [&](const TableChunk& chunk) {
        ASSERT_EQ(chunk.Rows(), 2u);
        seen += chunk.Rows();
        for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
            const AddedColumn& column = kAddedColumns[c];
            if (!Added(column, false))
                continue;
            if (column.kind == AddedKind::Text) {
                EXPECT_EQ(chunk.Text(c, 0), "") << column.name;
                EXPECT_EQ(chunk.Text(c, 1), "") << column.name;
                continue;
            }
            const std::string& text = male[column.name];
            switch (column.kind) {
            case AddedKind::Number:
                // The stored double, which the text shows rounded to one or two decimals.
                EXPECT_NEAR(chunk.Value(c, 0), std::stod(text), 0.05) << column.name;
                EXPECT_TRUE(std::isnan(chunk.Value(c, 1))) << column.name;
                break;
            default: {
                const std::vector<std::string> levels = LevelsOf(column.kind);
                const int code = chunk.Code(c, 0);
                ASSERT_GE(code, 0) << column.name;
                EXPECT_EQ(levels.at(static_cast<std::size_t>(code)), text) << column.name;
                EXPECT_EQ(chunk.Code(c, 1), -1) << column.name;
            }
            }
        }
    });
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(LevelsOf(AddedKind::Stage).front(), "1期");
}

// The cause, dipstick and haematuria cells, folded as the sex cells are.
TEST(Table, CauseDipstickAndHaematuriaSpellings) {
    using C = tovalix::CkdCause;
    using D = tovalix::UrineDipstick;
    const struct {
        const char* cell;
        bool given, known;
        int value;
    } causes[] = {
        {"糖尿病", true, true, int(C::Diabetes)},   {"Diabetes", true, true, int(C::Diabetes)},
        {"ＤＭ", true, true, int(C::Diabetes)},     {" dm\t", true, true, int(C::Diabetes)},
        {"高血圧", true, true, int(C::Hypertension)}, {"糸球体腎炎", true, true, int(C::Nephritis)},
        {"腎炎", true, true, int(C::Nephritis)},     {"多発性嚢胞腎", true, true, int(C::PolycysticKidney)},
        {"移植腎", true, true, int(C::Transplant)},  {"不明", true, true, int(C::Unknown)},
        {"その他", true, true, int(C::Other)},       {"gout", true, false, 0},
        {"糖尿病性腎症", true, false, 0},           {"", false, false, 0},
        {"\u3000 ", false, false, 0},
    }, dipsticks[] = {
        {"-", true, true, int(D::Negative)},   {"−", true, true, int(D::Negative)},
        {"（−）", true, true, int(D::Negative)}, {"－", true, true, int(D::Negative)},
        {"±", true, true, int(D::Trace)},      {"(±)", true, true, int(D::Trace)},
        {"+", true, true, int(D::Plus1)},      {"１＋", true, true, int(D::Plus1)},
        {"++", true, true, int(D::Plus2)},     {"2+", true, true, int(D::Plus2)},
        {"+++", true, true, int(D::Plus3)},    {"3+", true, true, int(D::Plus3)},
        {"4+", true, true, int(D::Plus4)},     {"5+", true, false, 0},
        {"0.3", true, false, 0},               {"", false, false, 0},
    }, haematuria[] = {
        {"あり", true, true, 1}, {"+", true, true, 1},  {"１", true, true, 1}, {"YES", true, true, 1},
        {"なし", true, true, 0}, {"-", true, true, 0},  {"0", true, true, 0},  {"No", true, true, 0},
        {"2", true, false, 0},   {"", false, false, 0},
    };
    for (const auto& c : causes) {
        const auto read = CauseFromCell(c.cell);
        EXPECT_EQ(read.given, c.given) << c.cell;
        EXPECT_EQ(read.known, c.known) << c.cell;
        if (c.known) {
            EXPECT_EQ(int(read.value), c.value) << c.cell;
        }
    }
    for (const auto& c : dipsticks) {
        const auto read = DipstickFromCell(c.cell);
        EXPECT_EQ(read.given, c.given) << c.cell;
        EXPECT_EQ(read.known, c.known) << c.cell;
        if (c.known) {
            EXPECT_EQ(int(read.value), c.value) << c.cell;
        }
    }
    for (const auto& c : haematuria) {
        const auto read = HaematuriaFromCell(c.cell);
        EXPECT_EQ(read.given, c.given) << c.cell;
        EXPECT_EQ(read.known, c.known) << c.cell;
        if (c.known) {
            EXPECT_EQ(int(read.value), c.value) << c.cell;
        }
    }
    // Every spelling is written as a folded cell is compared.
    for (const auto& spelling : kCauseSpellings) EXPECT_TRUE(CauseFromCell(spelling.text).known) << spelling.text;
    for (const auto& spelling : kDipstickSpellings) EXPECT_TRUE(DipstickFromCell(spelling.text).known) << spelling.text;
    for (const auto& spelling : kHaematuriaSpellings) EXPECT_TRUE(HaematuriaFromCell(spelling.text).known) << spelling.text;
}

// The cause through a table and the CSV run alike: the CGA with its name, the referral, the notes
// where the cause's own measure is missing or a cell cannot be read, and the levels.
TEST(Table, CauseGradesTheACategoryAndNamesTheCga) {
    TextTable texts;
    texts.names = {"年齢", "性別", "Cr", "尿アルブミン/Cr比", "尿蛋白/Cr比", "原疾患", "尿蛋白定性", "血尿"};
    const std::vector<std::vector<std::string>> rows = {
        // age 60, male, Cr 0.9: eGFRcreat 67.2, G2
        {"60", "1", "0.9", "45", "0.6", "DM", "", "あり"},
        {"60", "1", "0.9", "", "0.6", "糖尿病", "", ""},
        {"60", "1", "0.9", "45", "", "高血圧", "", "なし"},
        {"60", "1", "0.9", "", "", "腎炎", "（±）", "-"},
        {"60", "1", "0.9", "45", "", "gout", "3", "?"},
        {"60", "1", "0.9", "", "", "", "+", ""},
        // Cr 1.3: eGFRcreat 44.9, G3b; age 39 and 40 with Cr 1.2: G3a
        {"60", "1", "1.3", "10", "", "その他", "", ""},
        {"39", "1", "1.2", "", "0.1", "不明", "", ""},
        {"40", "1", "1.2", "", "0.1", "不明", "", ""},
    };
    texts.cells.resize(texts.names.size());
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) texts.cells[i].push_back(row[i]);
    texts.Freeze();
    const auto column = [](std::string_view name) {
        for (std::size_t c = 0; c < kAddedColumns.size(); ++c)
            if (kAddedColumns[c].name == name) return c;
        ADD_FAILURE() << name;
        return std::size_t{0};
    };
    const std::string kOtherThanAlbumin =
        "A 区分は尿蛋白/Cr比で判定しました（原疾患が糖尿病なら尿アルブミン/Cr比で判定しますが、ありません）";
    const std::string kOtherThanProtein =
        "A 区分は尿アルブミン/Cr比で判定しました（原疾患が高血圧なら尿蛋白/Cr比か尿蛋白定性で判定しますが、ありません）";
    const std::vector<std::vector<std::string>> expected = {
        // GCategory3, ACategory, CGA, CGARisk, Referral, warning
        {"G2", "A2", "糖尿病G2A2", "中等度リスク（黄）", "紹介", ""},
        {"G2", "A3", "糖尿病G2A3", "高リスク（オレンジ）", "紹介", kOtherThanAlbumin},
        {"G2", "A2", "高血圧G2A2", "中等度リスク（黄）", "生活指導・診療継続", kOtherThanProtein},
        {"G2", "A2", "腎炎G2A2", "中等度リスク（黄）", "生活指導・診療継続", ""},
        {"G2", "A2", "G2A2", "中等度リスク（黄）", "血尿があれば紹介",
         "原疾患「gout」を読めません（糖尿病、高血圧、腎炎、多発性嚢胞腎、移植腎、不明、その他 のどれか。"
         "英字の大文字小文字と全角半角は問いません。空として扱いました）; "
         "尿蛋白定性「3」を読めません（-、±、1+、2+、3+、4+ のどれか。英字の大文字小文字と全角半角は問いません。"
         "空として扱いました）; 血尿「?」を読めません（あり、なし のどれか。英字の大文字小文字と全角半角は問いません。"
         "空として扱いました）"},
        {"G2", "A3", "G2A3", "高リスク（オレンジ）", "紹介", ""},
        {"G3b", "A1", "その他G3bA1", "高リスク（オレンジ）", "紹介",
         "A 区分は尿アルブミン/Cr比で判定しました（原疾患がその他なら尿蛋白/Cr比か尿蛋白定性で判定しますが、ありません）"},
        {"G3a", "A1", "不明G3aA1", "中等度リスク（黄）", "紹介", ""},
        {"G3a", "A1", "不明G3aA1", "中等度リスク（黄）", "生活指導・診療継続", ""},
    };
    const auto got = TextsOf(texts.columns, texts.Rows());
    ASSERT_EQ(got.size(), rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::vector<std::string> cells;
        // The cells of a run are the table's columns only: the course columns are not among them.
        for (const char* name : {"GCategory3", "ACategory", "CGA", "CGARisk", "Referral", "warning"}) {
            std::size_t position = 0;
            for (std::size_t c = 0; c < column(name); ++c)
                position += Added(kAddedColumns[c], false) ? 1 : 0;
            cells.push_back(got[row].at(position));
        }
        EXPECT_EQ(cells, expected[row]) << "row " << row;
    }
    EXPECT_EQ(got, CliTextsOf(texts));

    // The codes index the levels, causes and referrals included.
    TableSettings settings;
    settings.output = TableOutput::Values;
    const std::vector<std::string> cga = LevelsOf(AddedKind::CGA), referral = LevelsOf(AddedKind::Referral);
    AssessTable(texts.columns, texts.Rows(), settings, [&](const TableChunk& chunk) {
        for (std::size_t row = 0; row < chunk.Rows(); ++row) {
            const std::size_t at = chunk.FirstRow() + row;
            EXPECT_EQ(cga.at(static_cast<std::size_t>(chunk.Code(column("CGA"), row))), expected[at][2]);
            EXPECT_EQ(referral.at(static_cast<std::size_t>(chunk.Code(column("Referral"), row))), expected[at][4]);
        }
    });
    EXPECT_EQ(cga.size(), 8u * 18u);
    EXPECT_EQ(cga.front(), "G1A1");
    EXPECT_EQ(cga[18], "糖尿病G1A1");
    EXPECT_EQ(cga.back(), "その他G5A3");
    EXPECT_EQ(referral, (std::vector<std::string>{"紹介基準に該当しない", "生活指導・診療継続",
                                                  "血尿があれば紹介", "紹介", "紹介（3か月以内に30%以上低下）"}));
}

TEST(Table, ManyRowsGiveTheSameCellsOnOneThreadAndOnSeveral) {
    // More rows than the ring holds at once, in chunks of every size.
    TextTable texts;
    texts.names = {"age", "sex", "height", "weight", "cr", "cysc"};
    texts.cells.resize(6);
    for (int i = 0; i < 40000; ++i) {
        texts.cells[0].push_back(std::to_string(18 + i % 80));
        texts.cells[1].push_back(i % 7 == 0 ? "?" : std::to_string(1 + i % 2));
        texts.cells[2].push_back(std::to_string(140 + i % 50));
        texts.cells[3].push_back(std::to_string(40 + i % 60));
        texts.cells[4].push_back("0." + std::to_string(5 + i % 90));
        texts.cells[5].push_back(i % 11 == 0 ? "" : "1." + std::to_string(i % 9));
    }
    texts.Freeze();
    TableSettings one;
    one.threads = 1;
    TableSettings three;
    three.threads = 3;
    const auto single = TextsOf(texts.columns, texts.Rows(), one);
    ASSERT_EQ(single.size(), texts.Rows());
    EXPECT_EQ(single, TextsOf(texts.columns, texts.Rows(), three));
    EXPECT_EQ(single, CliTextsOf(texts));
}

TEST(Table, ATableThatCannotBeReadSaysWhyAndGivesNothing) {
    const std::vector<std::string_view> cells = {"60"};
    const std::vector<TableColumn> none = {{"id", CellKind::Text, cells.data()}};
    const std::vector<TableColumn> twice = {{"age", CellKind::Text, cells.data()},
                                            {"年齢", CellKind::Text, cells.data()}};
    bool called = false;
    const auto consume = [&](const TableChunk&) { called = true; };
    const std::string noneProblem = AssessTable(none, 1, {}, consume);
    EXPECT_NE(noneProblem.find("「id」"), std::string::npos) << noneProblem;
    // Every column name it offers is one a table is read by.
    const std::string_view offeredStart = "見出しと同じです: ", offeredEnd = " など";
    const std::size_t from = noneProblem.find(offeredStart), to = noneProblem.rfind(offeredEnd);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << noneProblem;
    std::string_view offered = std::string_view(noneProblem).substr(from + offeredStart.size(),
                                                                     to - from - offeredStart.size());
    std::size_t names = 0;
    while (!offered.empty()) {
        std::size_t end = offered.size(), next = offered.size();
        for (const std::string_view separator : {" または ", "、"})
            if (const std::size_t at = offered.find(separator); at < end)
                end = at, next = at + separator.size();
        const std::string_view name = offered.substr(0, end);
        EXPECT_TRUE(InputColumnOfHeader(name).has_value()) << "offered \"" << name << "\": " << noneProblem;
        ++names;
        offered.remove_prefix(next);
    }
    EXPECT_GE(names, kWindowInputs) << noneProblem;
    const std::string twiceProblem = AssessTable(twice, 1, {}, consume);
    EXPECT_NE(twiceProblem.find("「age」と「年齢」"), std::string::npos) << twiceProblem;
    EXPECT_FALSE(called);
    // No rows at all is a table, with nothing to hand over.
    EXPECT_EQ(AssessTable(std::span(twice).first(1), 0, {}, consume), "");
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Table, TheCallersFloatingPointSettingStays) {
    // A caller (R sums in long double) keeps its x87 setting, whatever threads ran.
    const auto controlWord = [] {
        unsigned short word = 0;
        asm volatile("fnstcw %0" : "=m"(word)::"memory");
        return word;
    };
    const unsigned short before = controlWord();
    const unsigned short foreign = 0x027F;  // 53-bit precision, the faults masked
    asm volatile("fldcw %0" ::"m"(foreign) : "memory");
    const std::vector<std::string_view> age = {"60"}, sex = {"1"}, cr = {"0.9"};
    const std::vector<TableColumn> columns = {{"age", CellKind::Text, age.data()},
                                              {"sex", CellKind::Text, sex.data()},
                                              {"cr", CellKind::Text, cr.data()}};
    TableSettings settings;
    settings.threads = 2;
    const auto texts = TextsOf(columns, 1, settings);
    const unsigned short after = controlWord();
    asm volatile("fldcw %0" ::"m"(before) : "memory");
    EXPECT_EQ(after, foreign);
    EXPECT_EQ(texts.at(0).at(6), "67.2");
}
#endif

}  // namespace
