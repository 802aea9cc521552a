#!/usr/bin/python3
"""Derives the engraver's music font and brace font from an OFL SMuFL font.

Run by hand (Debian's python3-fonttools):

    /usr/bin/python3 tools/music-font/generate.py PACKAGE.tgz [--out DIR]

PACKAGE.tgz is the npm package named in SOURCE_PACKAGE, fetched with
`npm pack`; its sha512 is checked before anything is read from it. The
outputs are written below DIR (default: kestrun/data/fonts of this checkout):

    otf/vadudizedo-20.otf     the music font, design size 20 pt
    otf/vadudizedo-brace.otf  the brace font
    svg/vadudizedo-20.scm     SVG path data of every music glyph
    svg/vadudizedo-brace.scm  SVG path data of every brace
    OFL.txt, FONTLOG.txt      the licence and the font log with the mapping

Two runs over the same package give byte-identical files.
"""

import argparse
import base64
import hashlib
import io
import json
import math
import os
import sys
import tarfile
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont, newTable

SOURCE_PACKAGE = "@vexflow-fonts/bravura@1.0.2"
SOURCE_SHA512 = "n3KC5hpv1CEoZCbMJ43WeUq71cIIycOUlWe2RU5OOIIKrQ9V8n0KV8v/oX/MDHokTXvUyTo4vJ2dsoMyMBeg4w=="
SOURCE_FONT = "package/bravura.otf"
SOURCE_METADATA = "package/metadata.json"
SOURCE_LICENCE = "package/LICENSE.txt"

FAMILY = "Vadudizedo-20"
BRACE_FAMILY = "Vadudizedo-Brace"
FILE_STEM = "vadudizedo"
FONT_REVISION = 1.0
FONT_VERSION_TEXT = "Version 1.000"
# Fixed so that two runs give the same bytes.
TIMESTAMP = timestampFromString("Wed Jan  1 00:00:00 2025")
RESERVED_NAME = "Bravura"
MODIFICATION_NOTE = (
    "Modified Version made for the Ondrel engraver: a selection of glyphs, "
    "renamed, partly moved, turned or scaled, with engraver tables added. "
    "It does not use the Reserved Font Name.")

UNITS_PER_EM = 1000
# A SMuFL em is four staff spaces; at the design size of 20 pt a staff space
# is 5 pt and a font unit 0.02 pt.
DESIGN_SIZE = 20
STAFF_SPACE = UNITS_PER_EM // 4
POINTS_PER_UNIT = DESIGN_SIZE / UNITS_PER_EM
BOX_TOLERANCE = 0.01 * STAFF_SPACE
ADVANCE_TOLERANCE = 0.5

# Braces: the SMuFL brace scaled vertically to these heights (points at the
# design size), each step this factor taller than the one before.
BRACE_SMUFL_NAME = "brace"
BRACE_CODE_POINT = 0xE000
BRACE_FIRST_HEIGHT = 10.0
BRACE_LAST_HEIGHT = 400.0
BRACE_STEP = 1.01
BRACE_FIRST_CODE_POINT = 0xF0000

# The arpeggio wiggle that the turned glyphs line up with.
ARPEGGIO_WIGGLE_CODE_POINT = 0xEAA9

OPERATIONS = ("copy", "flag", "turn", "turn-arrow-up", "turn-arrow-down", "repeat")
TSV_COLUMNS = ["engine name", "SMuFL name", "code point", "operation", "text character"]


class GeneratorError(Exception):
    pass


def fail(message):
    raise GeneratorError(message)


# ---- the source package ----

def read_source(path):
    with open(path, "rb") as f:
        data = f.read()
    digest = base64.b64encode(hashlib.sha512(data).digest()).decode("ascii")
    if digest != SOURCE_SHA512:
        fail(f"{path}: sha512 is {digest}, expected {SOURCE_SHA512} ({SOURCE_PACKAGE})")
    members = {}
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
        for name in (SOURCE_FONT, SOURCE_METADATA, SOURCE_LICENCE):
            try:
                members[name] = tar.extractfile(name).read()
            except KeyError:
                fail(f"{path}: no {name} in the package")
    return {
        "font": TTFont(io.BytesIO(members[SOURCE_FONT])),
        "metadata": json.loads(members[SOURCE_METADATA].decode("utf-8")),
        "licence": members[SOURCE_LICENCE].decode("utf-8"),
    }


# ---- the mapping table ----

def read_mapping(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines[0].split("\t") != TSV_COLUMNS:
        fail(f"{path}: the first line must name the columns {TSV_COLUMNS}")
    rows = []
    names = set()
    texts = set()
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        cells = line.split("\t")
        if len(cells) != len(TSV_COLUMNS):
            fail(f"{path}:{number}: expected {len(TSV_COLUMNS)} tab-separated cells")
        name, smufl, code, operation, text = cells
        if "-" in name:
            fail(f"{path}:{number}: a \"-\" is left in the name {name}")
        if name in names:
            fail(f"{path}:{number}: duplicate name {name}")
        names.add(name)
        if not code.startswith("U+"):
            fail(f"{path}:{number}: code point {code} is not written U+XXXX")
        if operation not in OPERATIONS:
            fail(f"{path}:{number}: unknown operation {operation}")
        if len(text) > 1:
            fail(f"{path}:{number}: text character {text!r} is more than one character")
        if text and text in texts:
            fail(f"{path}:{number}: text character {text!r} given twice")
        texts.add(text)
        rows.append({"name": name, "smufl": smufl, "code": int(code[2:], 16),
                     "operation": operation, "text": text})
    return rows


# ---- outlines ----

def record(glyph_set, glyph_name):
    pen = RecordingPen()
    glyph_set[glyph_name].draw(pen)
    return pen.value


def transformed(recording, matrix):
    out = RecordingPen()
    replay(recording, TransformPen(out, matrix))
    return out.value


def replay(recording, pen):
    for operator, operands in recording:
        getattr(pen, operator)(*operands)


def rounded(recording):
    # Whole font units: the charstrings and the path data then agree exactly.
    def point(p):
        return (int(round(p[0])), int(round(p[1])))
    return [(op, tuple(point(p) for p in operands)) for op, operands in recording]


def exact_bounds(recording):
    pen = BoundsPen(None)
    replay(recording, pen)
    return pen.bounds


def charstring(recording, advance):
    pen = T2CharStringPen(advance, None)
    replay(recording, pen)
    return pen.getCharString()


def svg_path(recording):
    pen = SVGPathPen(None)
    replay(recording, pen)
    return pen.getCommands()


# ---- checks against the SMuFL metadata ----

def check_metrics(source, row_label, smufl, glyph_name):
    meta = source["metadata"]
    glyph_set = source["font"].getGlyphSet()
    advances = meta["glyphAdvanceWidths"]
    boxes = meta["glyphBBoxes"]
    if smufl not in advances:
        fail(f"{row_label}: {smufl} has no advance in the metadata")
    advance = glyph_set[glyph_name].width
    if abs(advance - advances[smufl] * STAFF_SPACE) > ADVANCE_TOLERANCE:
        fail(f"{row_label}: advance {advance} differs from the metadata's "
             f"{advances[smufl]} staff spaces of {smufl}")
    if smufl not in boxes:
        fail(f"{row_label}: {smufl} has no box in the metadata")
    box = boxes[smufl]
    expected = [v * STAFF_SPACE for v in box["bBoxSW"] + box["bBoxNE"]]
    actual = exact_bounds(record(glyph_set, glyph_name))
    if actual is None or any(abs(a - e) > BOX_TOLERANCE for a, e in zip(actual, expected)):
        fail(f"{row_label}: outline box {actual} is more than 0.01 staff space off "
             f"the metadata's box of {smufl} {expected}")


def anchor(source, smufl, key):
    value = source["metadata"]["glyphsWithAnchors"].get(smufl, {}).get(key)
    if value is None:
        return None
    return (int(round(value[0] * STAFF_SPACE)), int(round(value[1] * STAFF_SPACE)))


# ---- building one music glyph ----

def stem_thickness(source):
    return int(round(source["metadata"]["engravingDefaults"]["stemThickness"] * STAFF_SPACE))


def build_glyph(source, row):
    font = source["font"]
    cmap = font.getBestCmap()
    label = f"{row['name']} ({row['smufl']}, U+{row['code']:04X})"
    if row["code"] not in cmap:
        fail(f"{label}: the source font has no glyph at this code point")
    source_name = cmap[row["code"]]
    check_metrics(source, label, row["smufl"], source_name)
    glyph_set = font.getGlyphSet()
    outline = record(glyph_set, source_name)
    advance = glyph_set[source_name].width
    operation = row["operation"]
    repeat_x = None  # the box's X extent when the glyph is laid out in a row
    repeat_y = None  # likewise for a column
    if operation == "flag":
        # The engine starts a flag at the stem's right edge, SMuFL at its left.
        outline = transformed(outline, (1, 0, 0, 1, -stem_thickness(source), 0))
    elif operation in ("turn", "turn-arrow-up", "turn-arrow-down"):
        # Arpeggio wiggles are drawn along x; turned a quarter turn
        # counterclockwise they stack upwards. All of them turn about the
        # same point, so that the arrows meet the wiggle, whose ink then
        # starts at x = 0.
        period = repeat_offset(source, row, label)
        width = arpeggio_width(source)
        outline = rounded(transformed(outline, (0, 1, -1, 0, width, 0)))
        if operation == "turn-arrow-down":
            # SMuFL draws the down arrow for the mirrored wiggle; mirrored
            # back across the column it meets the upward wiggle.
            outline = rounded(transformed(outline, (-1, 0, 0, 1, width, 0)))
        ink = exact_bounds(outline)
        advance = int(math.ceil(ink[2]))
        if operation == "turn":
            repeat_y = (0, period)
        elif operation == "turn-arrow-up":
            repeat_y = (0, ink[3])
        else:
            repeat_y = (ink[1], period)
    elif operation == "repeat":
        repeat_x = (0, repeat_offset(source, row, label))
    outline = rounded(outline)
    bounds = exact_bounds(outline)
    if bounds is None:
        fail(f"{label}: the glyph has no outline")
    x0, y0, x1, y1 = bounds
    if repeat_x:
        x0, x1 = repeat_x
    if repeat_y:
        y0, y1 = repeat_y
    entry = [("bbox", [x0, y0, x1, y1])]
    if row["name"].startswith("noteheads."):
        up = anchor(source, row["smufl"], "stemUpSE")
        down = anchor(source, row["smufl"], "stemDownNW")
        if up is None:
            # Heads without stems in SMuFL: the right edge at mid-height, the
            # engraver mirrors it for a down stem.
            up = (x1, 0)
        entry.append(("attachment", up))
        if down is not None:
            entry.append(("attachment-down", down))
    if row["name"].startswith("accidentals."):
        entry.append(("ledger-shortening-range", (y0, y1)))
    return {"name": row["name"], "outline": outline, "advance": advance,
            "lsb": int(math.floor(bounds[0])), "entry": entry}


def arpeggio_width(source):
    cmap = source["font"].getBestCmap()
    wiggle = record(source["font"].getGlyphSet(), cmap[ARPEGGIO_WIGGLE_CODE_POINT])
    return exact_bounds(wiggle)[3]


def repeat_offset(source, row, label):
    offset = anchor(source, row["smufl"], "repeatOffset")
    if offset is None:
        fail(f"{label}: the metadata gives no repeatOffset for {row['smufl']}")
    return offset[0]


def plain_glyph(source, glyph_name):
    glyph_set = source["font"].getGlyphSet()
    outline = rounded(record(glyph_set, glyph_name))
    bounds = exact_bounds(outline)
    return {"name": glyph_name, "outline": outline, "advance": glyph_set[glyph_name].width,
            "lsb": int(math.floor(bounds[0])) if bounds else 0, "entry": None}


# ---- braces ----

def brace_heights():
    heights = []
    height = BRACE_FIRST_HEIGHT
    while height <= BRACE_LAST_HEIGHT * (1 + 1e-9):
        heights.append(height)
        height *= BRACE_STEP
    return heights


def build_braces(source):
    font = source["font"]
    cmap = font.getBestCmap()
    label = f"brace ({BRACE_SMUFL_NAME}, U+{BRACE_CODE_POINT:04X})"
    if BRACE_CODE_POINT not in cmap:
        fail(f"{label}: the source font has no glyph at this code point")
    source_name = cmap[BRACE_CODE_POINT]
    check_metrics(source, label, BRACE_SMUFL_NAME, source_name)
    glyph_set = font.getGlyphSet()
    outline = record(glyph_set, source_name)
    advance = glyph_set[source_name].width
    x0, y0, x1, y1 = exact_bounds(outline)
    middle = (y0 + y1) / 2
    glyphs = []
    for index, height in enumerate(brace_heights()):
        # Vertical scaling only, centred on the baseline like every system
        # start delimiter.
        scale = height / POINTS_PER_UNIT / (y1 - y0)
        scaled = rounded(transformed(outline, (1, 0, 0, scale, 0, -middle * scale)))
        bounds = exact_bounds(scaled)
        glyphs.append({"name": f"brace{index}", "outline": scaled, "advance": advance,
                       "lsb": int(math.floor(bounds[0])), "entry": [("bbox", list(bounds))],
                       "code": BRACE_FIRST_CODE_POINT + index, "height": height})
    return glyphs


# ---- Scheme text ----

def number_text(units):
    value = round(units * POINTS_PER_UNIT, 6)
    if value == 0:
        return "0"
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


def value_text(value):
    if isinstance(value, list):
        return " ".join(number_text(v) for v in value)
    return f"{number_text(value[0])} . {number_text(value[1])}"


def character_table(glyphs):
    lines = []
    for glyph in glyphs:
        if glyph["entry"] is None:
            continue
        parts = " ".join(f"({key} {value_text(value)})" for key, value in glyph["entry"])
        lines.append(f"({glyph['name']} {parts})")
    return ("\n".join(lines) + "\n").encode("utf-8")


def global_table():
    return f"(design_size . {DESIGN_SIZE})\n".encode("utf-8")


def svg_table(family, glyphs):
    lines = [
        f";;; {family}: the outline of every glyph as SVG path data.",
        ";;; Written by tools/music-font/generate.py; do not edit.",
        f";;; Coordinates are font units ({UNITS_PER_EM} per em, "
        f"{int(1 / POINTS_PER_UNIT)} per point at the design size), y upwards.",
        f"((units-per-em . {UNITS_PER_EM})",
        f" (design-size . {DESIGN_SIZE})",
        " (glyphs",
    ]
    body = [f"  ({g['name']} . \"{svg_path(g['outline'])}\")"
            for g in glyphs if g["entry"] is not None]
    body[-1] += ")"
    return ("\n".join(lines + body) + ")\n").encode("utf-8")


# ---- the font file ----

def copyright_line(source):
    for record_ in source["font"]["name"].names:
        if record_.nameID == 0:
            return record_.toUnicode().split("\n")[0].strip()
    fail("the source font has no copyright notice")


def licence_url(source):
    for record_ in source["font"]["name"].names:
        if record_.nameID == 14:
            return record_.toUnicode().strip()
    fail("the source font has no licence URL")


def build_font(source, family, glyphs, cmapping, line_metrics):
    order = [g["name"] for g in glyphs]
    fb = FontBuilder(UNITS_PER_EM, isTTF=False)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmapping)
    copyright_ = copyright_line(source)
    fb.setupCFF(family, {
        "version": f"{FONT_REVISION:.3f}",
        "FullName": family,
        "FamilyName": family,
        "Weight": "Regular",
        "Copyright": copyright_,
        "Notice": MODIFICATION_NOTE,
    }, {g["name"]: charstring(g["outline"], g["advance"]) for g in glyphs}, {})
    fb.setupHorizontalMetrics({g["name"]: (g["advance"], g["lsb"]) for g in glyphs})
    ascent, descent = line_metrics
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent)
    fb.setupNameTable({
        "copyright": f"{copyright_} {MODIFICATION_NOTE}",
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FONT_VERSION_TEXT[8:]};{family}",
        "fullName": family,
        "version": FONT_VERSION_TEXT,
        "psName": family,
        "licenseDescription": "This Font Software is licensed under the SIL Open Font License, "
                              f"Version 1.1. This license is available with a FAQ at: {licence_url(source)}",
        "licenseInfoURL": licence_url(source),
    }, mac=False)
    source_os2 = source["font"]["OS/2"]
    fb.setupOS2(version=4, usWeightClass=400, usWidthClass=5, fsType=0, achVendID="NONE",
                sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                usWinAscent=ascent, usWinDescent=descent,
                sxHeight=source_os2.sxHeight, sCapHeight=source_os2.sCapHeight,
                fsSelection=0x40, panose=source_os2.panose)
    fb.setupPost(keepGlyphNames=False, underlinePosition=source["font"]["post"].underlinePosition,
                 underlineThickness=source["font"]["post"].underlineThickness)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, fontRevision=FONT_REVISION,
                 created=TIMESTAMP, modified=TIMESTAMP)
    fb.setupMaxp()
    entries = [g for g in glyphs if g["entry"] is not None]
    vdzc = newTable("VDZC")
    vdzc.data = zlib.compress(character_table(entries), 9)
    fb.font["VDZC"] = vdzc
    vdzy = newTable("VDZY")
    vdzy.data = global_table()
    fb.font["VDZY"] = vdzy
    out = io.BytesIO()
    fb.font.save(out)
    data = out.getvalue()
    check_font(data, family, order)
    return data


def check_font(data, family, order):
    font = TTFont(io.BytesIO(data))
    mapped = set(font.getBestCmap().values())
    for name in order[1:]:
        if name not in mapped:
            fail(f"{family}: glyph {name} has no character code")
    for record_ in font["name"].names:
        if record_.nameID != 0 and RESERVED_NAME.lower() in record_.toUnicode().lower():
            fail(f"{family}: name record {record_.nameID} keeps the Reserved Font Name")
    top = font["CFF "].cff.topDictIndex[0]
    for key in ("FullName", "FamilyName", "Notice"):
        if RESERVED_NAME.lower() in str(getattr(top, key, "")).lower():
            fail(f"{family}: CFF {key} keeps the Reserved Font Name")
    if font["CFF "].cff.fontNames != [family]:
        fail(f"{family}: CFF font name {font['CFF '].cff.fontNames}")
    if "DSIG" in font:
        fail(f"{family}: a DSIG table is left")


# ---- texts ----

def licence_text(source):
    text = source["licence"].replace("\r\n", "\n")
    marker = "This Font Software is licensed"
    at = text.find(marker)
    if at < 0:
        fail("the licence text does not hold the licence statement")
    return f"{copyright_line(source)}\n\n{MODIFICATION_NOTE}\n\n{text[at:].rstrip()}\n"


def font_log(source, rows, braces):
    meta = source["metadata"]
    lines = [
        f"FONTLOG for {FAMILY} and {BRACE_FAMILY}",
        "",
        "Basic font information",
        "",
        f"{FAMILY} is the music font of the Ondrel engraver at the design size of",
        f"{DESIGN_SIZE} pt (a staff space of 5 pt). {BRACE_FAMILY} holds the braces that",
        "start a system. Both are derived from an OFL font and carry two tables of",
        "the engraver's own, written as Scheme text: \"VDZC\" (zlib-compressed; one",
        "entry per glyph: bbox, stem attachment points, ledger shortening range, in",
        "points) and \"VDZY\" (the design size). The files svg/*.scm hold the same",
        "outlines as SVG path data.",
        "",
        "Source",
        "",
        f"npm package {SOURCE_PACKAGE}, sha512-{SOURCE_SHA512}",
        f"font {meta['fontName']} {meta['fontVersion']} (SIL Open Font License 1.1)",
        f"{copyright_line(source)}",
        "",
        "Changes from the source",
        "",
        "- Only the glyphs of the mapping below are kept, with .notdef and space.",
        "- Glyphs are renamed to the engraver's names, every \"-\" written \"M\".",
        "- Every kept glyph keeps its SMuFL code point; the time signature digits,",
        "  plus and the dynamic letters are also mapped from ASCII \"0\"-\"9\", \"+\",",
        "  \"p m f r s z n\".",
        f"- flag: moved left by the stem thickness ({stem_thickness(source)} units), since",
        "  the engraver starts a flag at the stem's right edge.",
        "- turn, turn-arrow-up, turn-arrow-down: turned a quarter turn counterclockwise",
        "  so that arpeggio wiggles stack upwards; the Y extent of the box is the",
        "  repeat span (from the joining end to the SMuFL repeat offset, or to the",
        "  arrow's tip), so that stacked wiggles join.",
        "- repeat: the X extent of the box is the repeat span, so that trill",
        "  elements in a row join.",
        "- Note heads without SMuFL stem anchors attach an up stem at the right",
        "  edge, mid-height.",
        f"- {BRACE_FAMILY}: brace0 to brace{len(braces) - 1}, the SMuFL brace (U+{BRACE_CODE_POINT:04X})",
        f"  scaled vertically only to {BRACE_FIRST_HEIGHT:g} pt times {BRACE_STEP:g} to the power of",
        f"  the glyph's number (up to {braces[-1]['height']:.1f} pt), centred on the baseline,",
        f"  at code points U+{BRACE_FIRST_CODE_POINT:X} onwards.",
        "- Names, version and tables other than the glyphs are new; DSIG, GSUB,",
        "  GPOS and GDEF are dropped; the copyright notice stays with a note of",
        "  the modification.",
        "",
        "Acknowledgements",
        "",
        "The glyph outlines are the work of the source font's authors; see the",
        "copyright notice above and OFL.txt.",
        "",
        "Glyph mapping",
        "",
        "\t".join(TSV_COLUMNS),
    ]
    for row in rows:
        lines.append("\t".join([row["name"], row["smufl"], f"U+{row['code']:04X}",
                                row["operation"], row["text"]]))
    lines.append("")
    return ("\n".join(lines)).encode("utf-8")


# ---- main ----

def generate(package, mapping_path, out_dir):
    source = read_source(package)
    rows = read_mapping(mapping_path)
    cmap = source["font"].getBestCmap()
    space = cmap.get(0x20)
    if space is None:
        fail("the source font has no space glyph")
    glyphs = [plain_glyph(source, ".notdef"), plain_glyph(source, space)]
    glyphs[1]["name"] = "space"
    glyphs += [build_glyph(source, row) for row in rows]
    cmapping = {0x20: "space"}
    for row in rows:
        for code in [row["code"]] + ([ord(row["text"])] if row["text"] else []):
            if code in cmapping:
                fail(f"{row['name']}: U+{code:04X} is already mapped to {cmapping[code]}")
            cmapping[code] = row["name"]
    hhea = source["font"]["hhea"]
    music = build_font(source, FAMILY, glyphs, cmapping, (hhea.ascent, -hhea.descent))

    braces = build_braces(source)
    brace_glyphs = [plain_glyph(source, ".notdef"), plain_glyph(source, space)]
    brace_glyphs[1]["name"] = "space"
    brace_glyphs += braces
    brace_cmap = {0x20: "space"}
    brace_cmap.update({b["code"]: b["name"] for b in braces})
    top = max(b["entry"][0][1][3] for b in braces)
    brace = build_font(source, BRACE_FAMILY, brace_glyphs, brace_cmap,
                       (int(math.ceil(top)), int(math.ceil(top))))

    outputs = {
        f"otf/{FILE_STEM}-{DESIGN_SIZE}.otf": music,
        f"otf/{FILE_STEM}-brace.otf": brace,
        f"svg/{FILE_STEM}-{DESIGN_SIZE}.scm": svg_table(FAMILY, glyphs),
        f"svg/{FILE_STEM}-brace.scm": svg_table(BRACE_FAMILY, brace_glyphs),
        "OFL.txt": licence_text(source).encode("utf-8"),
        "FONTLOG.txt": font_log(source, rows, braces),
    }
    for relative, data in outputs.items():
        path = os.path.join(out_dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{path}: {len(data)} bytes")
    print(f"{FAMILY}: {len(glyphs)} glyphs; {BRACE_FAMILY}: {len(brace_glyphs)} glyphs")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("package", help=f"the npm package {SOURCE_PACKAGE} as fetched by npm pack")
    parser.add_argument("--mapping", default=os.path.join(here, "glyphs.tsv"))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "kestrun", "data", "fonts"))
    args = parser.parse_args()
    try:
        generate(args.package, args.mapping, os.path.normpath(args.out))
    except (GeneratorError, OSError) as error:
        print(f"generate.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
