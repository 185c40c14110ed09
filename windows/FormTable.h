// The shape of a window design as the generator (scripts/ui_table.py) writes it from ui/*.ui.
// Rectangles are client coordinates at 96 DPI; fonts are a face and a character height in pixels.
#pragma once

#include <span>
#include <string_view>

namespace tovalix::forms {

enum class ControlKind { Label, Edit, ComboBox, Button, Panel };
enum class PanelEdge { None, Raised, Etched };

struct Rect96 {
    int left, top, width, height;
};

struct FontSpec {
    const wchar_t* face;
    int pixels;
};

struct ControlSpec {
    ControlKind kind;
    std::string_view name;
    const wchar_t* text;
    Rect96 rect;
    FontSpec font;
    std::string_view parent;  // empty: the form itself; else the panel it sits in
    int tabIndex;             // -1: not in the Tab order
    bool readOnly;
    bool defaultButton;
    PanelEdge edge;
    std::span<const wchar_t* const> items;
    std::string_view enterNext;  // the control Enter moves the focus to; empty: none
};

struct MenuItemSpec {
    std::string_view name;
    const wchar_t* text;
};

struct MenuSpec {
    std::string_view name;
    const wchar_t* text;
    std::span<const MenuItemSpec> items;
};

struct FormSpec {
    std::string_view className;
    const wchar_t* caption;
    int clientWidth, clientHeight;
    FontSpec font;
    std::span<const ControlSpec> controls;
    std::span<const MenuSpec> menus;
};

// Controls get the identifier kFirstControlId + their place in FormSpec::controls, so that the
// tests can find a design's control in the running window; menu items follow the same rule from
// kFirstMenuId, menu by menu.
inline constexpr int kFirstControlId = 1000;
inline constexpr int kFirstMenuId = 2000;

}  // namespace tovalix::forms
