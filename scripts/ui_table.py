#!/usr/bin/env python3
"""Turns the window designs (ui/*.ui) into tables for front ends that do not read .ui files.

    ui_table.py --cpp OUT.h  MainFormUnit.ui About.ui    C++ tables (windows/FormTable.h types)
    ui_table.py --json OUT   MainFormUnit.ui About.ui    the same model as JSON, for scripts
    ui_table.py --web SHELL STYLE OUT [--guideline DESCRIPTION]  MainFormUnit.ui About.ui
                                        the web page's shell: SHELL with the windows' markup
                                        and STYLE (with their positions) put in, and the
                                        page's own guideline section and summary from
                                        DESCRIPTION (JSON, see web/guideline.json)
    --version V                         the About dialog's "Version ..." text says V

The .ui files stay the one place that names the controls and gives their texts, rectangles,
fonts and Tab order. Reading builds a neutral model (Form, Control, Menu); each emitter only
writes that model out, so another front end needs another emitter and nothing else.
Standard library only: it runs at build time on any Python 3.
"""

import argparse
import dataclasses
import html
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
    # The control Enter moves the focus to (the design's dynamic property enterNext); "" for none.
    enter_next: str = ""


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
            items=[_string(item, "text") for item in widget.findall("item")],
            enter_next=_string(widget, "enterNext"))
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
              "PanelEdge::%s, %s, \"%s\"},\n" % (
                  c.kind, c.name, _wide(c.text), c.left, c.top, c.width, c.height,
                  _cpp_font(c.font), c.parent, c.tab_index, str(c.read_only).lower(),
                  str(c.default_button).lower(), c.edge, items, c.enter_next))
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


# The web page lays the same controls out in HTML: rows of a label, a box, a unit and notes or
# formulas, which screen readers and the narrow one-column layout need, and which the design only
# implies through positions. The rules below read those rows off the design.
WEB_INPUT_MODES = {"Edit_Age": "numeric"}  # whole years; every other input box takes decimals
UNIT_GAP = 20  # a label this close to the right of a box is the box's unit


def _h(text):
    return html.escape(text, quote=False)


def _web_rows(form):
    """The main window's parts: title, section headings, boxes, each box's labels, buttons,
    panels."""
    top_level = [c for c in form.controls if not c.parent]
    title = min(top_level, key=lambda c: (c.top, c.left))
    # A label flush with the title starts a section (the title itself heads the input block).
    headings = [c for c in top_level
                if c.kind == "Label" and c.left == title.left and c is not title]
    boxes = sorted((c for c in top_level if c.kind in ("Edit", "ComboBox")),
                   key=lambda c: c.top)
    rows = {b.name: [] for b in boxes}
    for label in top_level:
        if label.kind != "Label" or label is title or label in headings:
            continue
        # A label belongs to the last box whose top is above the label's middle.
        middle = label.top + label.height / 2
        owners = [b for b in boxes if b.top <= middle]
        if owners:  # else left out, and reported below
            rows[owners[-1].name].append(label)
    buttons = sorted((c for c in top_level if c.kind == "Button"), key=lambda c: c.tab_index)
    panels = [c for c in top_level if c.kind == "Panel"]
    return title, headings, boxes, rows, buttons, panels


def _web_row(form, box, labels, section):
    eq = lambda c: " eq" if c.font.pixels < form.font.pixels else ""
    left = sorted((c for c in labels if c.left + c.width <= box.left), key=lambda c: c.top)
    right = sorted((c for c in labels if c.left >= box.left + box.width),
                   key=lambda c: (c.top, c.left))
    unit = [c for c in right if c.left - (box.left + box.width) < UNIT_GAP][:1]
    rest = [c for c in right if c not in unit]
    out = []
    for index, label in enumerate(left):
        out.append('<label id="%s" class="lbl%s" for="%s">%s</label>' % (
            label.name, " sub" if index else "", box.name, _h(label.text)))
    # The Enter chain rides on its boxes, for the page's script to follow.
    enter = ' data-enter-next="%s"' % box.enter_next if box.enter_next else ""
    if box.kind == "ComboBox":
        out.append('<select id="%s" class="in"%s>%s</select>' % (box.name, enter, "".join(
            '<option value="%d">%s</option>' % (i, _h(t)) for i, t in enumerate(box.items))))
    elif box.read_only:
        name = "%s. %s" % (section, "".join(c.text for c in left))
        out.append('<input id="%s" class="out" type="text" readonly aria-label="%s">' % (
            box.name, html.escape(name)))
    else:
        out.append('<input id="%s" class="in" type="text" inputmode="%s" autocomplete="off" '
                   'spellcheck="false" aria-describedby="%s"%s>' % (
                       box.name, WEB_INPUT_MODES.get(box.name, "decimal"), _note_id(box.name),
                       enter))
    if unit:
        out.append('<span id="%s" class="unit%s">%s</span>' % (
            unit[0].name, eq(unit[0]), _h(unit[0].text)))
    else:
        out.append('<span class="unit"></span>')
    if box.read_only:
        out.append('<span class="eqs">%s</span>' % "".join(
            '<span id="%s" class="eqn%s">%s</span>' % (c.name, eq(c), _h(c.text)) for c in rest))
    else:
        out.extend('<span id="%s" class="note">%s</span>' % (c.name, _h(c.text)) for c in rest)
    if box.kind != "ComboBox" and not box.read_only:
        out.append(_note_markup(box.name))
    return '<div class="row %s">%s</div>' % ("result" if box.read_only else "input", "".join(out))


def _note_id(box):
    return box + "_Note"


def _note_markup(box):
    """Where the page writes the notes on what was typed into `box` (empty until then)."""
    return '<p id="%s" class="warn"></p>' % _note_id(box)


def web_form_markup(form, indent="    ", after_actions=""):
    """The main window's client area as the page's markup, for inside its <form>;
    `after_actions` (markup) follows the buttons."""
    title, headings, boxes, rows, buttons, panels = _web_rows(form)
    lines = ['<h1 id="%s" class="title">%s</h1>' % (title.name, _h(title.text))]
    for box in boxes:
        if not box.read_only:
            lines.append(_web_row(form, box, rows[box.name], ""))
    lines.append('<div class="row actions">%s</div>' % "".join(
        '<button id="%s" type="button">%s</button>' % (b.name, _h(b.text)) for b in buttons))
    if after_actions:  # already indented as the shell has it
        lines.extend(line[len(indent):] if line.startswith(indent) else line
                     for line in after_actions.split("\n"))
    lines.extend('<hr id="%s">' % p.name for p in panels)
    for heading in sorted(headings, key=lambda c: c.top):
        below = [h.top for h in headings if h.top > heading.top]
        end = min(below) if below else float("inf")
        section = heading.text.split(".", 1)[0]
        lines.append('<section class="sec" aria-labelledby="%s">' % heading.name)
        lines.append('  <h2 id="%s" class="head">%s</h2>' % (heading.name, _h(heading.text)))
        lines.extend("  " + _web_row(form, box, rows[box.name], section)
                     for box in boxes if box.read_only and heading.top < box.top < end)
        lines.append("</section>")
    markup = "\n".join(indent + line for line in lines)
    # A design change the rules above do not read would drop a control: stop the build instead.
    placed = set(re.findall(r' id="([^"]+)"', markup))
    missing = [c.name for c in form.controls if not c.parent and c.name not in placed]
    if missing:
        raise SystemExit("ui_table.py: no place on the web page for %s" % ", ".join(missing))
    return markup


def web_positions(form, indent="  "):
    """Where the design puts each control of the main window, as CSS rules."""
    lines = ["%s#ClientArea { position: relative; width: %dpx; height: %dpx; }" % (
        indent, form.client_width, form.client_height)]
    for c in form.controls:
        if c.parent:
            continue
        rule = "left: %dpx; top: %dpx;" % (c.left, c.top)
        if c.kind != "Label":
            rule += " width: %dpx; height: %dpx;" % (c.width, c.height)
        lines.append("%s#%s { %s }" % (indent, c.name, rule))
    return "\n".join(lines)


def web_dialog_markup(form, taken, indent="  "):
    """A dialog's panel of labels and its buttons; names the main window also uses get the
    dialog's prefix, since the page holds both in one document."""
    ident = lambda name: "About" + name if name in taken else name
    lines = []
    for panel in (c for c in form.controls if c.kind == "Panel"):
        lines.append('<div id="%s">' % ("AboutPanel" if panel.name in taken else panel.name))
        lines.extend('  <p id="%s">%s</p>' % (ident(c.name), _h(c.text))
                     for c in form.controls if c.parent == panel.name)
        lines.append("</div>")
    buttons = sorted((c for c in form.controls if c.kind == "Button"), key=lambda c: c.tab_index)
    lines.append('<div class="buttons">%s</div>' % "".join(
        '<button id="%s" type="button" autofocus>%s</button>' % (b.name, _h(b.text))
        for b in buttons))
    return "\n".join(indent + line for line in lines)


# The page's fifth section, which the window lacks, comes from a description of its own
# (web/guideline.json): its inputs, placed after the window's buttons; its results, in a section
# of their own below the window's; and the summary of the answers, a list of reply fields.

def _guide_input_row(entry):
    box, label = entry["id"], entry["label"]
    enter = ' data-enter-next="%s"' % entry["enterNext"] if entry.get("enterNext") else ""
    # The label's id: "Label" and the box's name without its kind (Edit_UACR, ComboBox_Cause).
    out = ['<label id="Label%s" class="lbl" for="%s">%s</label>' % (
        box.split("_", 1)[-1], box, _h(label))]
    if entry.get("options"):
        out.append('<select id="%s" class="in" aria-describedby="%s"%s>%s</select>' % (
            box, _note_id(box), enter, "".join('<option value="%d">%s</option>' % (i, _h(t))
                                               for i, t in enumerate(entry["options"]))))
    else:
        out.append('<input id="%s" class="in" type="text" inputmode="decimal" autocomplete="off" '
                   'spellcheck="false" aria-describedby="%s"%s>' % (box, _note_id(box), enter))
    out.append('<span class="unit">%s</span>' % _h(entry.get("unit", "")))
    if entry.get("note"):
        out.append('<span class="note">%s</span>' % _h(entry["note"]))
    out.append(_note_markup(box))
    return '<div class="row input">%s</div>' % "".join(out)


def web_guide_inputs(guide, indent="    "):
    lines = ['<div id="GuideInputs" role="group" aria-labelledby="GuideInputsTitle" '
             'aria-describedby="GuideHint">',
             '  <h2 id="GuideInputsTitle">%s</h2>' % _h(guide["inputsTitle"])]
    lines.extend("  " + _guide_input_row(entry) for entry in guide["inputs"])
    lines.append('  <p id="GuideHint">%s</p>' % _h(guide["inputsHint"]))
    lines.append("</div>")
    return "\n".join(indent + line for line in lines)


def _guide_result_row(entry):
    box = entry["id"]
    out = ['<label class="lbl" for="%s">%s</label>' % (box, _h(entry["label"])),
           '<input id="%s" class="out" type="text" readonly>' % box]
    if not entry.get("risk"):
        out.append('<span class="unit">%s</span>' % _h(entry.get("unit", "")))
    eq = " eq" if entry.get("formulaIsEquation") else ""
    parts = ['<span class="eqn%s">%s</span>' % (eq, _h(f)) for f in entry.get("formulas", [])]
    if entry.get("legend"):
        parts.append('<span class="eqn legend">%s</span>' % " | ".join(
            '<span class="key %s">%s</span>' % (key, _h(text)) for key, text in entry["legend"]))
    parts.append('<span class="src">%s</span>' % _h(entry["source"]))
    out.append('<span class="eqs">%s</span>' % "".join(parts))
    return '<div class="row result%s">%s</div>' % (" risk" if entry.get("risk") else "",
                                                   "".join(out))


def web_guide_results(guide, indent="    "):
    lines = ['<h2 id="GuideTitle">%s</h2>' % _h(guide["title"]),
             '<p id="GuideLead">%s</p>' % _h(guide["lead"])]
    lines.extend(_guide_result_row(entry) for entry in guide["results"])
    lines.append('<p id="GuideLimits"><strong>%s</strong>%s</p>' % (
        _h(guide["limitsTitle"]), _h(guide["limits"])))
    return "\n".join(indent + line for line in lines)


def web_summary(guide, indent="    "):
    """The summary box: one line per entry, each part a reply field (a value, then its unit)."""
    lines = ['<section id="Summary" aria-labelledby="SummaryTitle">',
             '  <h2 id="SummaryTitle">%s</h2>' % _h(guide["summaryTitle"]),
             '  <p id="StaleNotice" hidden></p>',
             '  <dl>']
    for entry in guide["summary"]:
        parts = []
        for part in entry["parts"]:
            unit = '<span class="u">%s</span>' % _h(part[1]) if len(part) > 1 else ""
            parts.append('<span class="part"><span class="v" data-field="%s"></span>%s</span>' % (
                part[0], unit))
        lines.append('    <div%s><dt>%s</dt><dd>%s</dd></div>' % (
            ' class="risk"' if entry.get("risk") else "", _h(entry["label"]), " ".join(parts)))
    lines += ['  </dl>', '</section>']
    return "\n".join(indent + line for line in lines)


def emit_web(forms, shell, style, stream, guide=None):
    by_name = {f.name: f for f in forms}
    main_form, about = by_name["TMainForm"], by_name["TAboutBox"]
    taken = {c.name for c in main_form.controls}
    style = style.replace("  /* POSITIONS */", web_positions(main_form))
    page = shell.replace("/* STYLE */", style)
    beside = ""
    match = re.search(r"\n( *)<!-- BESIDE -->\n(.*?)\n *<!-- /BESIDE -->", page, re.S)
    if match:
        page = page[:match.start()] + page[match.end():]
        beside = match.group(2)
    if guide:
        beside = beside.replace("    <!-- SUMMARY -->", web_summary(guide))
        beside = beside.replace("    <!-- GUIDELINE INPUTS -->", web_guide_inputs(guide))
        page = page.replace("    <!-- GUIDELINE RESULTS -->", web_guide_results(guide))
    page = page.replace("    <!-- FORM TMainForm -->", web_form_markup(main_form, after_actions=beside))
    page = page.replace("  <!-- DIALOG TAboutBox -->", web_dialog_markup(about, taken))
    page = page.replace("<!-- CAPTION TAboutBox -->", _h(about.caption))
    stream.write(page)


def set_version(forms, version):
    # The designs carry a placeholder version; the build's own number replaces it everywhere.
    for form in forms:
        for control in form.controls:
            if control.kind == "Label" and re.fullmatch(r"Version \S+", control.text):
                control.text = "Version " + version


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", metavar="OUT", help="write the C++ header here")
    parser.add_argument("--json", metavar="OUT", help="write the model as JSON here ('-': stdout)")
    parser.add_argument("--web", nargs=3, metavar=("SHELL", "STYLE", "OUT"),
                        help="fill the web page's shell")
    parser.add_argument("--guideline", metavar="DESCRIPTION",
                        help="with --web: the page's guideline section and summary (JSON)")
    parser.add_argument("--version", help="the version the About dialog shows")
    parser.add_argument("designs", nargs="+", help=".ui files")
    args = parser.parse_args(argv)
    forms = [read_form(path) for path in args.designs]
    if args.version:
        set_version(forms, args.version)
    if args.web:
        with open(args.web[0], encoding="utf-8") as shell, \
                open(args.web[1], encoding="utf-8") as style:
            shell_text, style_text = shell.read(), style.read()
        guide = None
        if args.guideline:
            with open(args.guideline, encoding="utf-8") as description:
                guide = json.load(description)
        with open(args.web[2], "w", encoding="utf-8", newline="\n") as stream:
            emit_web(forms, shell_text, style_text, stream, guide)
    for emitter, out in ((emit_cpp, args.cpp), (emit_json, args.json)):
        if out == "-":
            emitter(forms, sys.stdout)
        elif out:
            with open(out, "w", encoding="utf-8", newline="\n") as stream:
                emitter(forms, stream)


if __name__ == "__main__":
    main(sys.argv[1:])
