#!/usr/bin/env python3
"""Writes the project-file fixtures of the document tests, byte by byte from the file layout.

The fixtures are checked in; this script only documents how each byte came about and makes them
again when the layout of a fixture has to change. It shares no code with the program.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def tag(t):
    return t.encode() + b"\n"


def i32(v):
    return struct.pack("<i", v)


def u16(v):
    return struct.pack("<H", v)


def i64(v):
    return struct.pack("<q", v)


def colour(c):
    return struct.pack("<I", c & 0xFFFFFF)


def text(s):
    return s.encode() + b"\0"


# ---- The document's own part -------------------------------------------------------------------

HEADER = b"".join(line.encode() + b"\r\n" for line in
                  ["//Title:", "//Project Name:", "//User Name:", "//Descript:", "//Memo:", "//Version V1.0"])


def display_block():
    # view background 0x303030, grid off, time-bar strip 0x404040, scale 0x6464FF, text 0xFFFFFF;
    # the view font "DejaVu Sans" 12 x 7, weight 700, character set 136, precisions 1 and 2,
    # quality 2, pitch and family 0x22.
    return (tag("{") + tag("#VBKCO") + colour(0x303030) + tag("#SGF") + i32(0) + tag("#TBARBKCO") +
            colour(0x404040) + tag("#TBARSLCO") + colour(0x6464FF) + tag("#TBARTCO") + colour(0xFFFFFF) +
            tag("#FONE") + i32(12) + i32(7) + i32(0) + i32(0) + i32(700) +
            bytes([0, 0, 0, 136, 1, 2, 2, 0x22]) + text("DejaVu Sans") + tag("}"))


VIEW_SCALE = [("#VPDIVC", 1000), ("#VSTLN", 0), ("#VSTCR", -500), ("#VCOVC", 4500), ("#VHOVC", 5000),
              ("#VONPL", 1), ("#VONPC", 10000)]


def view_block(with_view=True):
    body = b"".join(tag(t) + i64(v) for t, v in VIEW_SCALE) if with_view else b""
    return tag("{") + body + tag("}")


def settings_sections():
    # Time bars T, A, B at 0, 1000 and 2500; measurements of type 0 between bars 0 and 1 and of
    # type 7 between bars 1 and 2; automatic-measurement entries of types 4 and 9.
    bars = [0, 1000, 2500]
    out = tag("#TBAR") + i32(len(bars)) + tag("{")
    for p in bars:
        out += tag("{") + tag("#TIME") + i32(p) + i32(0) + tag("}")
    out += tag("}")
    measures = [(0, 0, 1), (7, 1, 2)]
    out += tag("#TBARS") + i32(len(measures)) + tag("{")
    for kind, first, second in measures:
        out += tag("{") + tag("#TBARSC") + i32(kind) + tag("#TBARSFB") + i32(first) + tag("#TBARSSB") + i32(second)
        out += tag("}")
    out += tag("}")
    entries = [4, 9]
    out += tag("#ACAL") + i32(len(entries)) + tag("{")
    for kind in entries:
        out += tag("{") + tag("#ACALT") + i32(kind) + tag("}")
    out += tag("}")
    return out


def device_entry(name, kind, index, vid=0, pid=0, serial=bytes(8), eeprom=0):
    return (tag("{") + tag("#NAME") + text(name) + tag("#SID") + i32(kind) + tag("#IID") + i32(index) +
            tag("#U_VID") + u16(vid) + tag("#U_PID") + u16(pid) + tag("#U_SID") + serial + tag("#U_EEP") +
            i32(eeprom) + tag("}"))


def device_set(entries):
    return tag("#HDEVICE") + i32(len(entries)) + tag("{") + b"".join(entries) + tag("}")


# ---- A file device's section ---------------------------------------------------------------------

def label(name, src, bus=0, member=0, bit=-1, parent=-1, high_width=3):
    out = tag("{")
    for t, v in [("#INX", 0), ("#CEN", 1), ("#TYP", 1), ("#CLS", 0), ("#ICLSI", 0), ("#IMGI", 4 if bus else 1)]:
        out += tag(t) + i32(v)
    out += tag("#NAM") + text(name)
    out += tag("#SRC") + i32(src)
    out += tag("#HHT0") + i32(27) + i32(19) + tag("#HHT1") + i32(27) + i32(0)
    for t, v in [("#IBS", bus), ("#ICD", member), ("#FWBT", bit), ("#WBT", bit), ("#WBS", parent), ("#SEL", 0),
                 ("#FIL", 1), ("#TXT", 1), ("#HPI", high_width), ("#LPI", 1), ("#BPI", 1), ("#NPI", 1),
                 ("#ZPI", 1), ("#UPI", 1)]:
        out += tag(t) + i32(v)
    for t, c in [("#HCO", 0x0000FF), ("#LCO", 0x000000), ("#BCO", 0x000000), ("#NCO", 0x009600),
                 ("#ZCO", 0xC80000), ("#UCO", 0x0000C8), ("#TCO", 0x000000), ("#BKCO", 0xFFFFFF),
                 ("#SCO", 0xD77800), ("#BFCO", 0xFF8080)]:
        out += tag(t) + colour(c)
    return out + tag("}")


# clk (source 0), the bus "count" (its own parent) and its bit count[0] (source 1).
LABELS = [label("clk", 0), label("count", -1, bus=1, parent=1), label("count[0]", 1, member=1, bit=0, parent=1)]

# Times 0, 10, 20 and 25 (the last without changes), the end at 30.
RECORDS = [(0, [(0, b"0"), (1, b"1")]), (10, [(0, b"1")]), (20, [(0, b"0"), (1, b"0")]), (25, [])]
END_TIME = 30


def capture(records=RECORDS, end=END_TIME, count=None, base="0.000000"):
    out = tag("#Wave") + i64(len(records) if count is None else count) + tag("#WaveT") + text(base) + tag("{")
    for t, changes in records:
        out += i64(t) + b";".join(i32(s) + lv for s, lv in changes) + b","
    return out + i64(end) + b"\0" + tag("}")


def file_section(index, labels=LABELS, probe_count=None, wave=None):
    return (tag("#DEVICE") + i32(index) + tag("{") + tag("#PROBE") +
            i32(len(labels) if probe_count is None else probe_count) + tag("{") + b"".join(labels) + tag("}") +
            (capture() if wave is None else wave) + tag("}"))


def mso_like_section(index):
    # The blocks of an instrument's section: what a file device must not take for its own.
    return (tag("#DEVICE") + i32(index) + tag("{") + tag("#TDEVICE") + tag("{") + tag("#DID") + u16(0x3700) +
            tag("#FREQ") + i32(5) + tag("}") + tag("#LA") + i32(1) + tag("{") + tag("#LASR") + i32(3) +
            tag("}") + tag("#DSO") + i32(1) + tag("{") + tag("#Mux") + i32(0) + tag("}") + tag("#PROBE") + i32(0) +
            tag("{") + tag("}") + capture(records=[], end=0) + tag("}"))


# ---- Instruments' sections -------------------------------------------------------------------------

def real(v):
    return text("%f" % v)


def scope_label(name, src, cls, kind, bus=0, member=0, bit=-1, parent=-1, image=1, sketch=None):
    out = tag("{")
    for t, v in [("#INX", 0), ("#CEN", 1), ("#TYP", kind), ("#CLS", cls), ("#ICLSI", 0), ("#IMGI", image)]:
        out += tag(t) + i32(v)
    out += tag("#NAM") + text(name)
    if sketch is not None:
        out += tag("#SNAM") + i32(sketch)
    out += tag("#SRC") + i32(src)
    out += tag("#HHT0") + i32(220 if cls else 27) + i32(0) + tag("#HHT1") + i32(220 if cls else 27) + i32(0)
    for t, v in [("#IBS", bus), ("#ICD", member), ("#FWBT", bit), ("#WBT", bit), ("#WBS", parent), ("#SEL", 0),
                 ("#FIL", 1), ("#TXT", 1), ("#HPI", 2), ("#LPI", 1), ("#BPI", 1), ("#NPI", 1), ("#ZPI", 1),
                 ("#UPI", 1)]:
        out += tag(t) + i32(v)
    for t, c in [("#HCO", 0x0000FF), ("#LCO", 0x808080), ("#BCO", 0x0080FF), ("#NCO", 0x009600),
                 ("#ZCO", 0xC80000), ("#UCO", 0x0000C8), ("#TCO", 0xFFFFFF), ("#BKCO", 0x000000),
                 ("#SCO", 0x000000), ("#BFCO", 0xC08080)]:
        out += tag(t) + colour(c)
    return out + tag("}")


def cursor_list(cursors):
    out = tag("#VCursor") + i32(len(cursors)) + tag("{")
    for voltage, rvoltage, index, show in cursors:
        out += (tag("{") + tag("#Voltage") + real(voltage) + tag("#RVoltage") + real(rvoltage) + tag("#INDEX") +
                i32(index) + tag("#SHL") + i32(show) + tag("#YPi0") + i32(0) + tag("#YPi1") + i32(0) + tag("#XPi") +
                i32(0) + tag("}"))
    return out + tag("}")


# The mixed-signal instrument's capture: logic channel 0 and the ten analog bits (sources 18-27) of
# the values 512, 600 and 700, a sample every 40 ns.
MSO_RECORDS = [(0, [(0, b"0")] + [(18 + b, b"1" if (512 >> b) & 1 else b"0") for b in range(10)]),
               (40, [(0, b"1")] + [(18 + b, b"1" if (600 >> b) & 1 else b"0") for b in range(10) if (512 ^ 600) >> b & 1]),
               (80, [(18 + b, b"1" if (700 >> b) & 1 else b"0") for b in range(10) if (600 ^ 700) >> b & 1])]


def mso_section(index):
    device = (tag("#TDEVICE") + tag("{") + tag("#DID") + u16(0x3700) + tag("#DVersion") + u16(1) + tag("#FREQ") +
              i32(12) + tag("#MEM") + u16(1) + tag("#TRIS") + i32(1) + tag("#EXTT") + bytes([3]) + tag("#EXTCE") +
              bytes([4]) + tag("#EXTCP") + text("20ns") + tag("#TRIB") + i64(409) + tag("#TRID") + i64(3687) +
              tag("#TRIC") + u16(1) + tag("#ETO") + i32(0) + tag("#TOS") + i32(0) + tag("#EXBT") + i32(1) +
              tag("#DCTB") + i32(0) + tag("#SDSO") + i32(1) + tag("}"))
    logic = (tag("#LA") + i32(1) + tag("{") + tag("#LASR") + i32(20) + tag("#TVL0") + real(1.5) + tag("#TVL1") +
             real(-0.75) + tag("#TVLUD0") + real(1.5) + tag("#TVLUD1") + real(2.25) + tag("#PTR") + i32(18) + tag("{") +
             b"".join(tag("{") + tag("#LV") + bytes([i % 6]) + tag("}") for i in range(18)) + tag("}") + tag("}"))
    analog = (tag("#DSO") + i32(1) + tag("{") +
              cursor_list([(0.1, 0.4, 0, 1), (0.05, 0.2, 1, 1), (-0.2, -0.8, 2, 0), (0.3, 1.2, 3, 1)]) +
              tag("#Mux") + i32(1) + tag("#PSIST") + i32(0) + tag("#RunType") + i32(0) + tag("#InputMode") + i32(1) +
              tag("#V_PDIV") + i32(5) + tag("#Time_PDIV") + i32(10) + tag("#Trigger") + bytes([3]) + tag("#NYQ") +
              i32(0) + tag("#LIN") + i32(1) + tag("#DCCTB") + i32(1) + tag("#SOFA") + real(1.0) + tag("#LHVPD") +
              real(0.5) + tag("#LHC1OV") + i32(512) + tag("}"))
    labels = [scope_label("DSO ", -1, 1, 2, bus=1, parent=0, image=6, sketch=1),
              scope_label("A0", 0, 0, 1, image=1, sketch=1)]
    probe = tag("#PROBE") + i32(len(labels)) + tag("{") + b"".join(labels) + tag("}")
    return (tag("#DEVICE") + i32(index) + tag("{") + device + logic + analog + probe +
            capture(records=MSO_RECORDS, end=120, base="40.000000") + tag("}"))


# The oscilloscope's capture: CH1's byte (sources 0-7) 0x80 then 0x90, a sample every 4 ns.
DSO_RECORDS = [(0, [(b, b"1" if (0x80 >> b) & 1 else b"0") for b in range(8)]), (4, [(4, b"1")])]


def dso_section(index):
    device = (tag("#TDEVICE") + tag("{") + tag("#DID") + u16(0x5300) + tag("#DVersion") + u16(0) + tag("#FREQ") +
              i32(20) + tag("#MEM") + u16(2) + tag("#TRIS") + i32(0) + tag("#EXTT") + bytes([3]) + tag("#TRIB") +
              i64(100) + tag("#TRID") + i64(8092) + tag("#TRIC") + u16(1) + tag("#ETO") + i32(0) + tag("#TOS") +
              i32(0) + tag("#EXBT") + i32(1) + tag("#DCTB") + i32(0) + tag("#SDSO") + i32(1) + tag("}"))
    channels = b""
    for n, (probe_mux, mode, vdiv, held) in [("1", (1, 1, 6, 0.2)), ("2", (0, 2, 3, 1.0))]:
        channels += (tag("#Mux" + n) + i32(probe_mux) + tag("#InputMode" + n) + i32(mode) + tag("#V_PDIV" + n) +
                     i32(vdiv) + tag("#SOFA" + n) + real(1.0) + tag("#LHVPD" + n) + real(held) + tag("#LHC1OV" + n) +
                     i32(128))
    analog = (tag("#DSO") + i32(1) + tag("{") +
              cursor_list([(0.0, 0.0, 0, 1), (0.1, 0.4, 1, 1), (0.2, 0.8, 2, 1), (-0.2, -0.8, 3, 1),
                           (0.05, 0.1, 0, 1), (0.15, 0.3, 1, 1), (0.25, 0.5, 2, 0), (-0.25, -0.5, 3, 0)]) +
              tag("#Time_PDIV") + i32(20) + tag("#Trigger") + bytes([3]) + tag("#RunType") + i32(1) + tag("#PSIST") +
              i32(1) + tag("#NYQ") + i32(0) + tag("#LIN") + i32(1) + tag("#DCCTB") + i32(1) + tag("#BWL") + i32(2) +
              channels + tag("}"))
    labels = [scope_label("CH1", -1, 1, 2, bus=1, parent=0, image=6), scope_label("CH2", -1, 1, 2, bus=1, parent=1,
                                                                                    image=6)]
    probe = tag("#PROBE") + i32(len(labels)) + tag("{") + b"".join(labels) + tag("}")
    return (tag("#DEVICE") + i32(index) + tag("{") + device + analog + probe +
            capture(records=DSO_RECORDS, end=8, base="4.000000") + tag("}"))


MSO_SERIAL = bytes([0x0A, 0x01, 0, 0, 0, 0x21, 0x21, 0x21])
DSO_SERIAL = bytes([0x0A, 0x02, 0, 0, 0, 0x31, 0x31, 0x31])


def document(devices_part, with_view=True):
    return HEADER + display_block() + view_block(with_view) + settings_sections() + devices_part


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    empty = document(device_set([]), with_view=False)
    write("no-devices.ywv", empty)

    one = document(device_set([device_entry("trace.vcd", 2, 0)]) + file_section(0))
    write("file-device.ywv", one)

    write("two-file-devices.ywv",
          document(device_set([device_entry("first", 2, 0), device_entry("second", 2, 1)]) + file_section(0) +
                   file_section(1, labels=[label("solo", 0)], wave=capture(records=[(5, [(0, b"1")])], end=9))))

    # Cut inside each block: the byte after the cut is where the block's value would go on.
    starts = {}
    pos = len(HEADER)
    for key, part in [("display", display_block()), ("view", view_block()), ("sections", settings_sections())]:
        starts[key] = pos
        pos += len(part)
    starts["deviceset"] = pos
    section_at = pos + len(device_set([device_entry("trace.vcd", 2, 0)]))
    tbars_len = len(settings_sections().split(tag("#TBARS"))[0])
    measures_at = starts["sections"] + tbars_len
    autocal_at = starts["sections"] + settings_sections().index(tag("#ACAL"))
    cuts = {
        "cut-display.ywv": starts["display"] + len(tag("{") + tag("#VBKCO") + colour(0) + tag("#SGF")) + 2,
        "cut-view.ywv": starts["view"] + len(tag("{") + tag("#VPDIVC")) + 3,
        "cut-timebars.ywv": starts["sections"] + len(tag("#TBAR") + i32(3) + tag("{") + tag("{") + tag("#TIME")) + 5,
        "cut-measurements.ywv": measures_at + len(tag("#TBARS") + i32(2) + tag("{") + tag("{")),
        "cut-autocal.ywv": autocal_at + len(tag("#ACAL")) + 4 + len(tag("{")),
        "cut-deviceset.ywv": starts["deviceset"] + len(tag("#HDEVICE") + i32(1) + tag("{") + tag("{") +
                                                       tag("#NAME")) + 4,
        "cut-labels.ywv": section_at + one[section_at:].index(b"count[0]"),
        "cut-capture.ywv": section_at + one[section_at:].index(i64(20) + i32(0)) + 9,
    }
    for name, at in cuts.items():
        write(name, one[:at])

    # A file device's entry whose section is an instrument's, then a file device with its own.
    write("other-type-section.ywv",
          document(device_set([device_entry("instrument", 2, 0), device_entry("trace.vcd", 2, 1)]) +
                   mso_like_section(0) + file_section(1)))

    # A device of a type this program does not know, then a file device: still paired.
    write("unknown-type.ywv",
          document(device_set([device_entry("future", 9, 0), device_entry("trace.vcd", 2, 1)]) +
                   mso_like_section(0) + file_section(1)))

    # Counts that promise far more than the file holds: the records say what is there.
    big_wave = capture(count=0x7FFFFFFFFFFFFFFF)
    write("counts-past-end.ywv",
          document(tag("#HDEVICE") + i32(100000) + tag("{") + device_entry("trace.vcd", 2, 0) + tag("}") +
                   file_section(0, probe_count=1000000, wave=big_wave)))

    write("mso.ywv", document(device_set([device_entry("Bench MSO", 1, 0, 0x5456, 0x3700, MSO_SERIAL)]) +
                              mso_section(0)))
    write("dso.ywv", document(device_set([device_entry("Bench DSO", 3, 0, 0x5456, 0x5300, DSO_SERIAL)]) +
                              dso_section(0)))
    write("several-devices.ywv",
          document(device_set([device_entry("Bench MSO", 1, 0, 0x5456, 0x3700, MSO_SERIAL),
                               device_entry("trace.vcd", 2, 1),
                               device_entry("Bench DSO", 3, 2, 0x5456, 0x5300, DSO_SERIAL)]) +
                   mso_section(0) + file_section(1) + dso_section(2)))

    write("empty-file.ywv", b"")
    rng = random.Random(18)
    write("garbage.ywv", bytes(rng.randrange(256) for _ in range(2048)))
    write("vcd-named-ywv.ywv", b"$date today $end\n$timescale 1 ns $end\n$var wire 1 ! a $end\n"
                               b"$enddefinitions $end\n#0\n1!\n")


if __name__ == "__main__":
    main()
