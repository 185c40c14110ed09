// tovalix._tovalix: the table entry point (batch/Table.h) for Python. The package's __init__.py
// turns a DataFrame or a mapping into columns this module reads in place (numbers, texts as
// Python objects, categoricals as codes and their categories) and turns the arrays it fills back
// into a DataFrame.
//
// The table is assessed in pieces of kPieceRows rows. For each piece the cells of object and
// categorical columns are looked at with the GIL held (a str cell is read through its own UTF-8
// buffer, not copied); then the GIL is released while the engine runs, and taken again only in
// the chunk callback, on this thread, to put the added cells into the result arrays. So no more
// than a piece of views is ever held beside the input and the result, and Ctrl+C stops the run
// at the end of a piece.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Columns.h"
#include "Equations.h"
#include "Table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace py = pybind11;
using namespace tovalix::table;

namespace {

constexpr std::size_t kPieceRows = std::size_t{1} << 17;

// How __init__.py hands a column over (the numbers are its _KIND_* constants).
enum class Source : int {
    Ignored = 0,      // names no input: only its name is used (in messages)
    Float64 = 1,      // numpy float64 array (NaN missing), optional uint8 mask
    Float32 = 2,
    Int64 = 3,
    Int32 = 4,
    Objects = 5,      // numpy object array: str, numbers, None, NaN, pd.NA ...
    Categorical = 6,  // integer codes (-1 missing) and an object array of the categories
};

// Objects that stand for a missing cell, and the numpy scalar types read as numbers; taken from
// the modules at import.
struct KnownObjects {
    PyObject* pandasNA = nullptr;
    PyObject* pandasNaT = nullptr;
    PyObject* numpyFloat32 = nullptr;
    PyObject* numpyFloating = nullptr;
    PyObject* numpyInteger = nullptr;
};
KnownObjects known;

bool IsInstance(PyObject* object, PyObject* type) {
    return type != nullptr && PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type));
}

// The shortest text of a number with the decimal separator, as the table entry point makes it
// for a numeric column (Table.cpp's rule; NumberCellText for doubles).
void AppendNumberText(std::string& out, double value, char32_t separator) {
    out += NumberCellText(value, separator);
}
void AppendNumberText(std::string& out, float value, char32_t separator) {
    out += NumberCellText(value, separator);
}
void AppendNumberText(std::string& out, long long value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
}

// The cells of an object column, a piece at a time: each a view of a str's UTF-8 (the str held
// by a reference of our own while the engine runs), of a bytes object, or of a text made here
// (numbers, other objects) kept in `made`.
class ObjectCells {
public:
    explicit ObjectCells(char32_t separator) : separator_(separator) {}
    ~ObjectCells() { Release(); }
    ObjectCells(const ObjectCells&) = delete;
    ObjectCells& operator=(const ObjectCells&) = delete;

    // Reads cells [begin, end) of `cells`; needs the GIL. Throws on a Python error.
    void Read(PyObject* const* cells, std::size_t begin, std::size_t end) {
        Release();
        views_.assign(end - begin, std::string_view());
        made_.clear();
        madeRows_.clear();
        for (std::size_t row = begin; row < end; ++row)
            ReadCell(cells[row], row - begin);
        for (const MadeCell& cell : madeRows_)
            views_[cell.row] = std::string_view(made_).substr(cell.offset, cell.size);
    }
    const std::string_view* Views() const { return views_.data(); }
    std::string_view View(std::size_t row) const { return views_[row]; }

    // Drops the references; needs the GIL.
    void Release() {
        for (PyObject* object : held_)
            Py_DECREF(object);
        held_.clear();
    }

private:
    struct MadeCell {
        std::size_t row, offset, size;
    };

    void Hold(PyObject* object, std::string_view text, std::size_t row) {
        Py_INCREF(object);
        held_.push_back(object);
        views_[row] = text;
    }
    // Starts a made text; Finish records it.
    std::size_t Start() const { return made_.size(); }
    void Finish(std::size_t row, std::size_t offset) {
        if (made_.size() > offset)
            madeRows_.push_back({row, offset, made_.size() - offset});
    }
    void MakeFromStr(PyObject* text, std::size_t row) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size)) {
            const std::size_t offset = Start();
            made_.append(utf8, static_cast<std::size_t>(size));
            Finish(row, offset);
            return;
        }
        // Lone surrogates (a file decoded with surrogateescape): their bytes as they were.
        PyErr_Clear();
        py::object bytes = py::reinterpret_steal<py::object>(
            PyUnicode_AsEncodedString(text, "utf-8", "surrogateescape"));
        if (!bytes) {
            PyErr_Clear();
            bytes = py::reinterpret_steal<py::object>(
                PyUnicode_AsEncodedString(text, "utf-8", "replace"));
            if (!bytes)
                throw py::error_already_set();
        }
        const std::size_t offset = Start();
        made_.append(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
        Finish(row, offset);
    }

    void ReadCell(PyObject* cell, std::size_t row) {
        if (PyUnicode_Check(cell)) {
            Py_ssize_t size = 0;
            if (const char* utf8 = PyUnicode_AsUTF8AndSize(cell, &size)) {
                Hold(cell, std::string_view(utf8, static_cast<std::size_t>(size)), row);
                return;
            }
            PyErr_Clear();
            MakeFromStr(cell, row);
            return;
        }
        if (cell == Py_None || cell == known.pandasNA || cell == known.pandasNaT)
            return;
        if (PyFloat_Check(cell)) {  // float and numpy.float64
            const std::size_t offset = Start();
            AppendNumberText(made_, PyFloat_AS_DOUBLE(cell), separator_);
            Finish(row, offset);
            return;
        }
        if (PyBool_Check(cell)) {
            MakeFromObjectText(cell, row);
            return;
        }
        if (PyLong_Check(cell) || IsInstance(cell, known.numpyInteger)) {
            py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(cell));
            if (!index)
                throw py::error_already_set();
            int overflow = 0;
            const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
            if (overflow != 0) {
                MakeFromObjectText(index.ptr(), row);
                return;
            }
            const std::size_t offset = Start();
            AppendNumberText(made_, value);
            Finish(row, offset);
            return;
        }
        if (IsInstance(cell, known.numpyFloat32)) {
            const double value = PyFloat_AsDouble(cell);
            if (value == -1.0 && PyErr_Occurred())
                throw py::error_already_set();
            const std::size_t offset = Start();
            AppendNumberText(made_, static_cast<float>(value), separator_);
            Finish(row, offset);
            return;
        }
        if (IsInstance(cell, known.numpyFloating)) {  // other widths: their value as a double
            const double value = PyFloat_AsDouble(cell);
            if (value == -1.0 && PyErr_Occurred())
                throw py::error_already_set();
            const std::size_t offset = Start();
            AppendNumberText(made_, value, separator_);
            Finish(row, offset);
            return;
        }
        if (PyBytes_Check(cell)) {
            Hold(cell, std::string_view(PyBytes_AS_STRING(cell), static_cast<std::size_t>(PyBytes_GET_SIZE(cell))), row);
            return;
        }
        MakeFromObjectText(cell, row);
    }
    // Anything else as its str().
    void MakeFromObjectText(PyObject* cell, std::size_t row) {
        py::object text = py::reinterpret_steal<py::object>(PyObject_Str(cell));
        if (!text)
            throw py::error_already_set();
        MakeFromStr(text.ptr(), row);
    }

    char32_t separator_;
    std::vector<std::string_view> views_;
    std::vector<PyObject*> held_;
    std::string made_;
    std::vector<MadeCell> madeRows_;
};

// One column as handed over.
struct Given {
    std::string name;
    Source source = Source::Ignored;
    py::array data;
    py::array mask;
    bool hasMask = false;
    std::unique_ptr<ObjectCells> objects;  // Objects: the piece's cells
    // Categorical: the categories' cells (read once) and each row's view for the piece.
    std::unique_ptr<ObjectCells> categories;
    std::size_t categoryCount = 0;
    std::vector<std::string_view> categoryViews;
};

// Texts of the result as str objects, equal texts sharing one object: every empty cell, every
// category level, and the short number texts ("80.2", "1.75") that repeat over a table.
class TextCache {
public:
    TextCache() : slots_(kInitialSlots) {}
    ~TextCache() {
        for (const Slot& slot : slots_)
            Py_XDECREF(slot.text);
        for (auto& level : levels_)
            Py_XDECREF(level.second);
        Py_XDECREF(empty_);
    }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // A str of `text`; `level` for texts of a few values (categories). Where the cache keeps the
    // str, it is lent (the caller takes its own reference, AddReferences) and `made` is false;
    // otherwise it is a new reference and `made` is true.
    PyObject* Get(std::string_view text, bool level, bool& made) {
        made = false;
        if (text.empty()) {
            if (empty_ == nullptr)
                empty_ = Make(text);
            return empty_;
        }
        if (text.size() <= 7)
            return Short(text, made);
        if (level) {
            for (auto& entry : levels_)
                if (entry.first == text)
                    return entry.second;
            PyObject* const kept = Make(text);
            levels_.emplace_back(std::string(text), kept);
            return kept;
        }
        made = true;
        return Make(text);
    }

private:
    static constexpr std::size_t kInitialSlots = 1 << 12;
    static constexpr std::size_t kMaxEntries = 1 << 20;  // beyond this, texts are made anew
    struct Slot {
        std::uint64_t key = 0;  // the bytes, and the length in the top byte; 0 is free
        PyObject* text = nullptr;
    };

    static PyObject* Make(std::string_view text) {
        PyObject* made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
        if (made == nullptr)
            throw py::error_already_set();
        return made;
    }

    PyObject* Short(std::string_view text, bool& made) {
        std::uint64_t key = static_cast<std::uint64_t>(text.size()) << 56;
        for (std::size_t i = 0; i < text.size(); ++i)
            key |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
        std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash(key) & mask;
        while (slots_[i].key != 0) {
            if (slots_[i].key == key)
                return slots_[i].text;
            i = (i + 1) & mask;
        }
        PyObject* const str = Make(text);
        if (entries_ >= kMaxEntries) {
            made = true;
            return str;
        }
        slots_[i] = {key, str};
        if (++entries_ * 2 > slots_.size())
            Grow();
        return str;
    }
    static std::size_t Hash(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.key == 0)
                continue;
            std::size_t i = Hash(slot.key) & mask;
            while (slots_[i].key != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t entries_ = 0;
    std::vector<std::pair<std::string, PyObject*>> levels_;
    PyObject* empty_ = nullptr;
};

// Makes the pages of a new result array ready for writing in one go (huge pages where the
// system gives them), rather than one fault a page as the cells are written.
void PrepareForWriting(void* data, std::size_t bytes) {
#if defined(__linux__)
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    void* const first = reinterpret_cast<void*>(begin);
    // Either may be refused (an older kernel, huge pages turned off): the writes then fault the
    // pages in as before.
#if defined(MADV_HUGEPAGE)
    madvise(first, end - begin, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    madvise(first, end - begin, MADV_POPULATE_WRITE);
#endif
#else
    (void)data;
    (void)bytes;
#endif
}

// Adds `count` references to `object` at once: a column's cells mostly repeat a few texts (the
// empty one above all), and one addition in place of many keeps the loop from waiting on the
// same counter.
void AddReferences(PyObject* object, Py_ssize_t count) {
    if (object == nullptr || count == 0)
        return;
#if defined(Py_GIL_DISABLED)
    for (; count > 0; --count)
        Py_INCREF(object);
#else
    Py_SET_REFCNT(object, Py_REFCNT(object) + count);  // an immortal object (3.12) keeps its count
#endif
}

// The references of cells written with lent strs, added when the str changes and at the end
// (also when a later cell's str cannot be made and the run stops with an exception).
class LentRun {
public:
    LentRun() = default;
    LentRun(const LentRun&) = delete;
    LentRun& operator=(const LentRun&) = delete;
    ~LentRun() { AddReferences(object_, uses_); }
    void Use(PyObject* object) {
        if (object != object_) {
            AddReferences(object_, uses_);
            object_ = object;
            uses_ = 0;
        }
        ++uses_;
    }

private:
    PyObject* object_ = nullptr;
    Py_ssize_t uses_ = 0;
};

// Where each added column goes in the result arrays.
struct Destination {
    bool asText = true;
    std::size_t row = 0;  // the row of its 2-D array
};

char32_t SeparatorOf(const std::string& text) {
    if (text == ".")
        return U'.';
    if (text == ",")
        return U',';
    throw py::value_error("decimal_separator must be \".\" or \",\", not " + std::string(py::repr(py::str(text))));
}

template <typename Code>
void CategoryViews(const py::array& codes, const std::vector<std::string_view>& levels, std::size_t begin,
                   std::size_t end, std::vector<std::string_view>& out) {
    const Code* c = static_cast<const Code*>(codes.data());
    out.assign(end - begin, std::string_view());
    for (std::size_t row = begin; row < end; ++row) {
        const long long code = c[row];
        if (code >= 0 && static_cast<std::size_t>(code) < levels.size())
            out[row - begin] = levels[static_cast<std::size_t>(code)];
    }
}

void PieceViews(Given& column, std::size_t begin, std::size_t end) {
    std::vector<std::string_view> levels(column.categoryCount);
    for (std::size_t i = 0; i < column.categoryCount; ++i)
        levels[i] = column.categories->View(i);
    switch (column.data.itemsize()) {
    case 1: CategoryViews<std::int8_t>(column.data, levels, begin, end, column.categoryViews); break;
    case 2: CategoryViews<std::int16_t>(column.data, levels, begin, end, column.categoryViews); break;
    case 4: CategoryViews<std::int32_t>(column.data, levels, begin, end, column.categoryViews); break;
    default: CategoryViews<std::int64_t>(column.data, levels, begin, end, column.categoryViews); break;
    }
}

// The arrays must be what their kind says, one-dimensional and contiguous: they are read in place.
void CheckLayout(const Given& column) {
    char kind = 'i';
    std::size_t size = 8;
    switch (column.source) {
    case Source::Float64: kind = 'f'; break;
    case Source::Float32: kind = 'f'; size = 4; break;
    case Source::Int64: break;
    case Source::Int32: size = 4; break;
    case Source::Objects: kind = 'O'; break;
    case Source::Categorical: size = static_cast<std::size_t>(column.data.itemsize()); break;
    case Source::Ignored: return;
    }
    const py::array& a = column.data;
    const bool contiguous = (a.flags() & py::array::c_style) != 0;
    if (a.ndim() != 1 || !contiguous || a.dtype().kind() != kind ||
        static_cast<std::size_t>(a.itemsize()) != size || (size != 1 && size != 2 && size != 4 && size != 8))
        throw py::type_error("column " + std::string(py::repr(py::str(column.name))) + ": unexpected array layout");
    if (column.hasMask && (column.mask.ndim() != 1 || column.mask.itemsize() != 1 ||
                        (column.mask.flags() & py::array::c_style) == 0))
        throw py::type_error("column " + std::string(py::repr(py::str(column.name))) + ": unexpected mask layout");
}

CellKind KindOf(Source source) {
    switch (source) {
    case Source::Float64: return CellKind::Float64;
    case Source::Float32: return CellKind::Float32;
    case Source::Int64: return CellKind::Int64;
    case Source::Int32: return CellKind::Int32;
    default: return CellKind::Text;
    }
}

// The catalogue's equations of a comma-separated list of names and groups (None: none), as
// tovalix-batch's --equations reads it; an unknown name raises ValueError with the catalogue's
// message.
EquationSet EquationsOf(const std::optional<std::string>& list) {
    if (!list)
        return {};
    const tovalix::equations::Selection selection = tovalix::equations::ResolveEquations(*list);
    if (!selection.ok)
        throw py::value_error(selection.error);
    return EquationSet::Of(selection);
}

CreatinineUnit UnitOf(const std::string& text) {
    if (const std::optional<CreatinineUnit> unit = CreatinineUnitNamed(text))
        return *unit;
    throw py::value_error("cr_unit must be \"mg/dl\" or \"umol/l\", not " + std::string(py::repr(py::str(text))));
}

// assess(columns, rows, texts, decimal_separator, threads, equations, cr_unit) ->
// (text_or_object_2d, values_2d, codes_2d, names): `columns` a list of (name, kind, data, mask,
// categories) as __init__.py makes them, `equations` a list of names and groups or None. `names`
// are the added columns in kAddedColumns order (the equations' among them as asked for). With
// texts, the first array holds every added column as str; otherwise it holds the Text columns,
// the second the Number columns (float64) and the third the category columns' codes (int16),
// each in that order.
py::tuple Assess(const py::list& spec, std::size_t rows, bool texts, const std::string& decimalSeparator,
                 unsigned threads, const std::optional<std::string>& equationList,
                 const std::string& creatinineUnit) {
    const char32_t separator = SeparatorOf(decimalSeparator);
    const EquationSet equations = EquationsOf(equationList);
    const CreatinineUnit unit = UnitOf(creatinineUnit);
    std::vector<Given> columns;
    columns.reserve(spec.size());
    for (const py::handle item : spec) {
        const py::tuple t = py::reinterpret_borrow<py::tuple>(item);
        Given column;
        column.name = t[0].cast<std::string>();
        column.source = static_cast<Source>(t[1].cast<int>());
        if (column.source != Source::Ignored) {
            column.data = t[2].cast<py::array>();
            if (!t[3].is_none()) {
                column.mask = t[3].cast<py::array>();
                column.hasMask = true;
            }
            CheckLayout(column);
            if (static_cast<std::size_t>(column.data.size()) != rows ||
                (column.hasMask && static_cast<std::size_t>(column.mask.size()) != rows))
                throw py::value_error("column " + std::string(py::repr(py::str(column.name))) +
                                      " does not have " + std::to_string(rows) + " rows");
        }
        if (column.source == Source::Objects)
            column.objects = std::make_unique<ObjectCells>(separator);
        if (column.source == Source::Categorical) {
            const py::array categories = t[4].cast<py::array>();
            column.categoryCount = static_cast<std::size_t>(categories.size());
            column.categories = std::make_unique<ObjectCells>(separator);
            column.categories->Read(static_cast<PyObject* const*>(categories.data()), 0, column.categoryCount);
        }
        columns.push_back(std::move(column));
    }

    // The result arrays.
    std::array<Destination, kAddedColumns.size()> destinations{};
    std::size_t textRows = 0, valueRows = 0, codeRows = 0;
    py::list names;
    for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
        const AddedKind kind = kAddedColumns[c].kind;
        if (!Added(kAddedColumns[c], false, equations))
            continue;  // the course columns of a table of visits, the equations not asked for
        names.append(py::str(std::string(kAddedColumns[c].name)));
        if (texts || kind == AddedKind::Text)
            destinations[c] = {true, textRows++};
        else if (kind == AddedKind::Number)
            destinations[c] = {false, valueRows++};
        else
            destinations[c] = {false, codeRows++};
    }
    const auto shape = [rows](std::size_t n) { return std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(rows)}; };
    py::array textArray(py::dtype("O"), shape(textRows));
    py::array_t<double> valueArray(shape(valueRows));
    py::array_t<std::int16_t> codeArray(shape(codeRows));
    PyObject** textOut = static_cast<PyObject**>(textArray.mutable_data());
    double* valueOut = valueArray.mutable_data();
    std::int16_t* codeOut = codeArray.mutable_data();
    PrepareForWriting(textOut, textRows * rows * sizeof(PyObject*));
    PrepareForWriting(valueOut, valueRows * rows * sizeof(double));
    // A new object array made this way is zero-filled (NULL cells, not None): every cell is set
    // below without reading what it held, so each page is first touched by its write.

    TableSettings settings;
    settings.decimalSeparator = separator;
    settings.threads = threads;
    settings.output = texts ? TableOutput::Texts : TableOutput::Values;
    settings.equations = equations;
    settings.creatinineUnit = unit;

    TextCache cache;
    std::vector<TableColumn> table(columns.size());
    std::exception_ptr failure;
    bool stopped = false;
    std::size_t pieceFirst = 0;

    const std::function<void(const TableChunk&)> consume = [&](const TableChunk& chunk) {
        py::gil_scoped_acquire gil;
        if (stopped)
            return;
        try {
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            const std::size_t first = pieceFirst + chunk.FirstRow();
            for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
                if (!Added(kAddedColumns[c], false, equations))
                    continue;
                const Destination& d = destinations[c];
                const AddedKind kind = kAddedColumns[c].kind;
                if (d.asText) {
                    PyObject** out = textOut + d.row * rows + first;
                    const bool level = kind != AddedKind::Number && kind != AddedKind::Text;
                    LentRun lent;  // the lent strs' references, a run of equal cells at a time
                    for (std::size_t r = 0; r < chunk.Rows(); ++r) {
                        bool made = false;
                        PyObject* const text = cache.Get(chunk.Text(c, r), level, made);
                        if (!made)
                            lent.Use(text);
                        out[r] = text;
                    }
                } else if (kind == AddedKind::Number) {
                    double* out = valueOut + d.row * rows + first;
                    for (std::size_t r = 0; r < chunk.Rows(); ++r)
                        out[r] = chunk.Value(c, r);
                } else {
                    std::int16_t* out = codeOut + d.row * rows + first;
                    for (std::size_t r = 0; r < chunk.Rows(); ++r)
                        out[r] = static_cast<std::int16_t>(chunk.Code(c, r));
                }
            }
        } catch (...) {
            // Nothing is thrown through the engine's pipeline: the run goes to the end of the
            // piece without taking more, and the error is raised after it.
            failure = std::current_exception();
            stopped = true;
        }
    };

    std::size_t piece = 0;
    do {
        const std::size_t begin = piece;
        const std::size_t end = std::min(rows, begin + kPieceRows);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Given& column = columns[i];
            TableColumn& out = table[i];
            out.name = column.name;
            out.kind = KindOf(column.source);
            out.cells = nullptr;
            out.missing = nullptr;
            switch (column.source) {
            case Source::Ignored: break;
            case Source::Objects:
                column.objects->Read(static_cast<PyObject* const*>(column.data.data()), begin, end);
                out.cells = column.objects->Views();
                break;
            case Source::Categorical:
                PieceViews(column, begin, end);
                out.cells = column.categoryViews.data();
                break;
            default:
                out.cells = static_cast<const char*>(column.data.data()) + begin * static_cast<std::size_t>(column.data.itemsize());
                break;
            }
            if (column.hasMask)
                out.missing = static_cast<const std::uint8_t*>(column.mask.data()) + begin;
        }
        settings.firstLine = 2 + begin;
        pieceFirst = begin;
        std::string problem;
        {
            py::gil_scoped_release release;
            problem = AssessTable(table, end - begin, settings, consume);
        }
        for (Given& column : columns)
            if (column.objects)
                column.objects->Release();
        if (!problem.empty())
            throw py::value_error(problem);
        if (failure)
            std::rethrow_exception(failure);
        piece = end;
    } while (piece < rows);

    return py::make_tuple(textArray, valueArray, codeArray, py::tuple(names));
}

// The x87 control word and the SSE control and status register, for the test that a call
// leaves the caller's floating-point setting as it was; None where there is no such unit.
py::object FloatingPointState() {
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return py::make_tuple(static_cast<int>(control), static_cast<unsigned>(_mm_getcsr()));
#else
    return py::none();
#endif
}

}  // namespace

PYBIND11_MODULE(_tovalix, m) {
    m.doc() = "The Tovalix engine's table entry point; use tovalix.assess.";

    py::module_ numpy = py::module_::import("numpy");
    py::module_ pandas = py::module_::import("pandas");
    known.pandasNA = py::object(pandas.attr("NA")).release().ptr();
    known.pandasNaT = py::object(pandas.attr("NaT")).release().ptr();
    known.numpyFloat32 = py::object(numpy.attr("float32")).release().ptr();
    known.numpyFloating = py::object(numpy.attr("floating")).release().ptr();
    known.numpyInteger = py::object(numpy.attr("integer")).release().ptr();

    m.def("assess", &Assess, py::arg("columns"), py::arg("rows"), py::arg("texts"),
          py::arg("decimal_separator"), py::arg("threads"), py::arg("equations"), py::arg("cr_unit"));
    m.def(
        "input_of",
        [](std::string_view name) -> py::object {
            const std::optional<std::size_t> input = InputColumnOfHeader(name);
            return input ? py::cast(kInputColumns[*input].key) : py::none();
        },
        py::arg("name"), "The input a column name stands for ('age', 'sex', ...), or None.");

    // Every column a table that is no table of visits can have: the equations' with their
    // equation's name, the others with None.
    py::list added;
    for (const AddedColumn& column : kAddedColumns) {
        if (column.course)
            continue;
        const char* kind = "number";
        switch (column.kind) {
        case AddedKind::Number: kind = "number"; break;
        case AddedKind::Text: kind = "text"; break;
        default: kind = "category"; break;
        }
        py::list levels;
        for (const std::string& level : LevelsOf(column.kind))
            levels.append(py::str(level));
        const py::object equation =
            column.source == AddedSource::Equation
                ? py::object(py::str(std::string(tovalix::equations::kEquations[column.equation].name)))
                : py::object(py::none());
        added.append(py::make_tuple(py::str(std::string(column.name)), kind, py::tuple(levels), equation));
    }
    m.attr("added_columns") = py::tuple(added);

    // The catalogue: (name, group, label, columns, unit, min age, max age or None, formula,
    // sources), in its order.
    py::list catalogue;
    for (const tovalix::equations::Equation& equation : tovalix::equations::kEquations) {
        py::list columns, sources;
        for (std::size_t slot = 0; slot < equation.columnCount; ++slot)
            columns.append(py::str(std::string(equation.columns[slot])));
        for (std::size_t i = 0; i < equation.sourceCount; ++i) {
            sources.append(py::str(tovalix::equations::CitationText(equation.sources[i])));
        }
        const auto text = [](std::string_view s) { return py::str(std::string(s)); };
        catalogue.append(py::make_tuple(
            text(equation.name), text(tovalix::equations::GroupName(equation.group)), text(equation.label),
            py::tuple(columns), text(equation.unit), equation.minAge,
            equation.maxAge == tovalix::equations::kNoUpperAge ? py::object(py::none()) : py::object(py::int_(equation.maxAge)),
            text(equation.formula), py::tuple(sources)));
    }
    m.attr("equations") = py::tuple(catalogue);

    py::list inputs;
    for (const tovalix::table::InputColumn& column : kInputColumns) {
        py::list names;
        for (std::string_view name : column.names)
            if (!name.empty())
                names.append(py::str(std::string(name)));
        inputs.append(py::make_tuple(py::str(std::string(column.key)), py::tuple(names)));
    }
    m.attr("input_columns") = py::tuple(inputs);
    m.def("floating_point_state", &FloatingPointState);
}
