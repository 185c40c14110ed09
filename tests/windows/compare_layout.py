#!/usr/bin/env python3
"""Compares what the inspection program read from the running windows with the designs.

    compare_layout.py FormDesigns.json TMainForm=main.txt TAboutBox=about.txt

Every control of a design must be in the window with its class, rectangle (client coordinates
at 96 DPI), text, read-only state, default button and list entries; the Tab order, client size,
caption and menus must be the design's.
"""

import json
import sys

WIN32_CLASS = {"Label": "static", "Edit": "edit", "ComboBox": "combobox", "Button": "button",
               "Panel": "tovalixpanel"}
FIRST_CONTROL_ID = 1000


def read_dump(path):
    form, menus, controls = None, [], []
    for line in open(path, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if fields[0] == "form":
            form = fields[1:]
        elif fields[0] == "menu":
            menus.append(fields[1])
        elif fields[0] == "control":
            ident, cls, left, top, width, height, flags, text, items = fields[1:10]
            controls.append(dict(id=int(ident), cls=cls.lower(),
                                 rect=[int(left), int(top), int(width), int(height)],
                                 flags=set(f for f in flags.split(",") if f), text=text,
                                 items=items.split("|") if items else []))
    return form, menus, controls


def compare(design, dump_path):
    errors = []

    def expect(what, want, got):
        if want != got:
            errors.append("%s %s: expected %r, got %r" % (design["name"], what, want, got))

    form, menus, controls = read_dump(dump_path)
    expect("caption", design["caption"], form[0])
    expect("client size", [design["client_width"], design["client_height"]],
           [int(form[1]), int(form[2])])
    expect("frame", "sizable" if design["menus"] else "fixed", form[3])
    want_menus = []
    for menu in design["menus"]:
        want_menus.append(menu["text"])
        want_menus += ["%s > %s" % (menu["text"], item["text"]) for item in menu["items"]]
    # Wine keeps menus to their own process, where Windows lets any process read them; the
    # end-to-end test opens both menus by their mnemonics in any case.
    if menus or not want_menus:
        expect("menus", want_menus, menus)
    else:
        print("note  %s menus: not readable from another process here" % design["name"])

    by_id = {c["id"]: c for c in controls}
    expect("control count", len(design["controls"]), len(controls))
    for place, spec in enumerate(design["controls"]):
        got = by_id.get(FIRST_CONTROL_ID + place)
        name = spec["name"]
        if got is None:
            errors.append("%s: no control %s" % (design["name"], name))
            continue
        expect(name + " class", WIN32_CLASS[spec["kind"]], got["cls"])
        expect(name + " rectangle", [spec["left"], spec["top"], spec["width"], spec["height"]],
               got["rect"])
        expect(name + " text", spec["text"], got["text"])
        expect(name + " read-only", spec["read_only"], "readonly" in got["flags"])
        expect(name + " default button", spec["default_button"], "default" in got["flags"])
        expect(name + " Tab stop", spec["tab_index"] >= 0, "tabstop" in got["flags"])
        if spec["kind"] == "ComboBox":
            expect(name + " entries", spec["items"], got["items"])
            expect(name + " selection at start", True, "selected=-1" in got["flags"])

    # The dialog manager tabs in z-order.
    names = {FIRST_CONTROL_ID + i: c["name"] for i, c in enumerate(design["controls"])}
    want_order = [c["name"] for c in sorted(design["controls"], key=lambda c: c["tab_index"])
                  if c["tab_index"] >= 0]
    expect("Tab order", want_order, [names.get(c["id"]) for c in controls if "tabstop" in c["flags"]])
    return errors


def main(argv):
    designs = json.load(open(argv[0], encoding="utf-8"))
    errors, checked = [], 0
    for pair in argv[1:]:
        form, path = pair.split("=", 1)
        errors += compare(designs[form], path)
        checked += len(designs[form]["controls"])
    for error in errors:
        print("FAIL  " + error)
    if errors:
        return 1
    print("ok    %d controls of %d windows match their designs" % (checked, len(argv) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
