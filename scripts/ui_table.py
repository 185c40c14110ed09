#!/usr/bin/env python3
"""Turns the window designs (ui/*.ui) into tables for front ends that do not read .ui files.

    ui_table.py --cpp OUT.h  MainFormUnit.ui About.ui    C++ tables (windows/FormTable.h types)
    ui_table.py --json OUT   MainFormUnit.ui About.ui    the same model as JSON, for scripts

The .ui files stay the one place that names the controls and gives their texts, rectangles,
fonts and Tab order. Reading builds a neutral model (Form, Control, Menu); each emitter only
writes that model out, so another front end needs another emitter and nothing else.
Standard library only: it runs at build time on any Python 3.
"""

import argparse
import dataclasses
import json
import re
import sys
import xml.etree.ElementTree as ET

KINDS = {
    "QLabel": "Label",
    "QLineEdit": "Edit",
    "QComboBox": "ComboBox",
    "QPushButton": "Button",
    "QFrame": "Panel",
}
# A panel's bevel: the rule under the input block has a raised edge; the About dialog's panel
# a raised inner and a lowered outer bevel (an etched frame).
EDGES = {
    ("QFrame::Panel", "QFrame::Raised"): "Raised",
    ("QFrame::Box", "QFrame::Sunken"): "Etched",
}
FONT_RULE = re.compile(r'font:\s*(\d+)px\s+"([^"]+)"')


@dataclasses.dataclass
class Font:
    face: str
    pixels: int


@dataclasses.dataclass
class Control:
    name: str
    kind: str
    text: str
    # Client coordinates of the form at 96 DPI, also for controls inside a panel.
    left: int
    top: int
    width: int
    height: int
    font: Font
    parent: str  # "" for the form, else the panel the design puts it in
    tab_index: int = -1  # -1: not in the Tab order
    read_only: bool = False
    default_button: bool = False
    edge: str = "None"
    items: list = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class MenuItem:
    name: str
    text: str


@dataclasses.dataclass
class Menu:
    name: str
    text: str
    items: list


@dataclasses.dataclass
class Form:
    name: str  # the class, e.g. TMainForm
    caption: str
    client_width: int
    client_height: int
    font: Font
    controls: list
    menus: list


def _prop(widget, name):
    for prop in widget.findall("property"):
        if prop.get("name") == name:
            return prop
    return None


def _string(widget, name):
    prop = _prop(widget, name)
    if prop is None:
        return ""
    node = prop.find("string")
    return node.text or "" if node is not None else ""


def _rect(widget):
    rect = _prop(widget, "geometry").find("rect")
    return [int(rect.find(tag).text) for tag in ("x", "y", "width", "height")]


def _font(widget, inherited):
    match = FONT_RULE.search(_string(widget, "styleSheet"))
    return Font(match.group(2), int(match.group(1))) if match else inherited


def _bool(widget, name):
    prop = _prop(widget, name)
    return prop is not None and prop.find("bool").text == "true"


def _enum(widget, name):
    prop = _prop(widget, name)
    return prop.find("enum").text if prop is not None else ""


def _controls(container, font, origin, parent, out):
    for widget in container.findall("widget"):
        cls = widget.get("class")
        if cls not in KINDS:
            continue
        left, top, width, height = _rect(widget)
        control = Control(
            name=widget.get("name"), kind=KINDS[cls], text=_string(widget, "text"),
            left=origin[0] + left, top=origin[1] + top, width=width, height=height,
            font=_font(widget, font), parent=parent,
            read_only=_bool(widget, "readOnly"), default_button=_bool(widget, "default"),
            edge=EDGES.get((_enum(widget, "frameShape"), _enum(widget, "frameShadow")), "None"),
            items=[_string(item, "text") for item in widget.findall("item")])
        out.append(control)
        if cls == "QFrame":
            _controls(widget, control.font, (control.left, control.top), control.name, out)


def read_form(path):
    root = ET.parse(path).getroot()
    top = root.find("widget")
    font = _font(top, Font("", 0))
    _, _, width, height = _rect(top)
    controls, menus = [], []
    body = top
    for child in top.findall("widget"):
        if child.get("class") == "QWidget":  # a main window's central widget: the client area
            body, font = child, _font(child, font)
        elif child.get("class") == "QMenuBar":
            height -= _rect(child)[3]  # the design's height includes its menu bar
            actions = {a.get("name"): _string(a, "text") for a in top.findall("action")}
            for menu in child.findall("widget"):
                items = [MenuItem(a.get("name"), actions[a.get("name")])
                         for a in menu.findall("addaction")]
                menus.append(Menu(menu.get("name"), _string(menu, "title"), items))
    _controls(body, font, (0, 0), "", controls)
    tabstops = [t.text for t in root.findall("tabstops/tabstop")]
    by_name = {c.name: c for c in controls}
    for index, name in enumerate(tabstops):
        by_name[name].tab_index = index
    # Controls that take the focus but are missing from <tabstops> follow in design order, as
    # Qt's own default order would place them.
    for control in controls:
        if control.tab_index < 0 and control.kind in ("Edit", "ComboBox", "Button"):
            control.tab_index = max(c.tab_index for c in controls) + 1
    return Form(root.find("class").text, _string(top, "windowTitle"), width, height, font,
                controls, menus)


# ---- emitters ------------------------------------------------------------------------------

def _wide(text):
    # ASCII-only literals: the header reads the same whatever the compiler's input charset.
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code > 0xFFFF:
            out.append("\\U%08X" % code)
        else:
            out.append("\\u%04X" % code)
    return 'L"' + "".join(out) + '"'


def _cpp_font(font):
    return "{%s, %d}" % (_wide(font.face), font.pixels)


def emit_cpp(forms, stream):
    w = stream.write
    w("// Generated by scripts/ui_table.py from the window designs in ui/; do not edit.\n")
    w("#pragma once\n\n#include \"FormTable.h\"\n\nnamespace tovalix::forms {\n")
    for form in forms:
        ident = form.name
        for control in form.controls:
            if control.items:
                w("inline constexpr const wchar_t* k%s_%s_Items[] = {%s};\n" % (
                    ident, control.name, ", ".join(_wide(i) for i in control.items)))
        for menu in form.menus:
            w("inline constexpr MenuItemSpec k%s_%s_Items[] = {%s};\n" % (
                ident, menu.name,
                ", ".join("{\"%s\", %s}" % (i.name, _wide(i.text)) for i in menu.items)))
        w("inline constexpr ControlSpec k%s_Controls[] = {\n" % ident)
        for c in form.controls:
            items = ("std::span<const wchar_t* const>(k%s_%s_Items)" % (ident, c.name)
                     if c.items else "{}")
            w("    {ControlKind::%s, \"%s\", %s, {%d, %d, %d, %d}, %s, \"%s\", %d, %s, %s, "
              "PanelEdge::%s, %s},\n" % (
                  c.kind, c.name, _wide(c.text), c.left, c.top, c.width, c.height,
                  _cpp_font(c.font), c.parent, c.tab_index, str(c.read_only).lower(),
                  str(c.default_button).lower(), c.edge, items))
        w("};\n")
        if form.menus:
            w("inline constexpr MenuSpec k%s_Menus[] = {\n" % ident)
            for menu in form.menus:
                w("    {\"%s\", %s, k%s_%s_Items},\n" % (menu.name, _wide(menu.text), ident,
                                                       menu.name))
            w("};\n")
        w("inline constexpr FormSpec k%s = {\"%s\", %s, %d, %d, %s, k%s_Controls, %s};\n\n" % (
            ident, form.name, _wide(form.caption), form.client_width, form.client_height,
            _cpp_font(form.font), ident, "k%s_Menus" % ident if form.menus else "{}"))
    w("}  // namespace tovalix::forms\n")


def emit_json(forms, stream):
    json.dump({f.name: dataclasses.asdict(f) for f in forms}, stream, ensure_ascii=False,
              indent=1)
    stream.write("\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", metavar="OUT", help="write the C++ header here")
    parser.add_argument("--json", metavar="OUT", help="write the model as JSON here ('-': stdout)")
    parser.add_argument("designs", nargs="+", help=".ui files")
    args = parser.parse_args(argv)
    forms = [read_form(path) for path in args.designs]
    for emitter, out in ((emit_cpp, args.cpp), (emit_json, args.json)):
        if out == "-":
            emitter(forms, sys.stdout)
        elif out:
            with open(out, "w", encoding="utf-8", newline="\n") as stream:
                emitter(forms, stream)


if __name__ == "__main__":
    main(sys.argv[1:])
