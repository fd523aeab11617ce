#!/usr/bin/env python3
"""Builds the one table of tools/report.sh from the files of one run.

    report_table.py RUN_DIR

RUN_DIR holds bench_*.json (Google Benchmark's JSON output), collision_peer.txt (the callgrind
comparison's printed table) and soak.txt (the soak's output). Each row is a measure, its figure,
its baseline or peer, the baseline's figure and the ratio figure / baseline (above 1: slower than
the baseline), both sides from the same run. Times are wall times (real_time).
"""
import glob
import json
import os
import re
import sys

UNIT_SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_benchmarks(run_dir):
    """Every benchmark entry by its name, from every JSON file of the run."""
    found = {}
    for path in sorted(glob.glob(os.path.join(run_dir, "bench_*.json"))):
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for entry in data.get("benchmarks", []):
            if entry.get("run_type", "iteration") == "iteration":
                found[entry["name"]] = entry
    return found


def time_of(entry):
    """(seconds, text) of an entry's wall time, or (None, why) when it did not run."""
    if entry is None:
        return None, "not run"
    if entry.get("error_occurred") or entry.get("skipped"):
        return None, "skipped: " + entry.get("error_message", entry.get("skip_message", "")).strip()
    unit = entry.get("time_unit", "ns")
    value = entry["real_time"]
    return value * UNIT_SCALE[unit], f"{number_text(value)} {unit}"


def number_text(value):
    """Four significant digits, without exponents."""
    return f"{value:,.0f}" if value >= 1000 else f"{value:.4g}"


def label_of(benchmarks, name):
    """The file a benchmark names in its label, or its own name."""
    return (benchmarks.get(name) or {}).get("label") or name


def ratio_text(a, b):
    return f"{a / b:.2f}" if a is not None and b else "—"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, measure, figure, baseline, baseline_figure, ratio):
        self.rows.append((measure, figure, baseline, baseline_figure, ratio))

    def pair(self, benchmarks, measure, name, baseline, baseline_name):
        """A benchmark beside its baseline benchmark from the same run."""
        a, a_text = time_of(benchmarks.get(name))
        b, b_text = time_of(benchmarks.get(baseline_name))
        self.add(measure, a_text, baseline, b_text, ratio_text(a, b))

    def alone(self, benchmarks, measure, name, note=""):
        _, text = time_of(benchmarks.get(name))
        self.add(measure, text + note, "—", "—", "—")

    def markdown(self):
        head = ("measure", "figure", "baseline or peer", "baseline figure", "ratio")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def model_load_rows(table, benchmarks):
    """bench_model_loaders: per file, the medians of alternating loads (ours, the importer's)."""
    for name, entry in benchmarks.items():
        m = re.match(r"ModelLoad/(.+?)/iterations:", name)
        if not m:
            continue
        label = m.group(1)
        how = "LoadMesh" if re.search(r"\.(3ds|x)$", label) else "LoadAnimMesh"
        peer = "assimp ReadFile, one per frame" if "every frame" in label else "assimp ReadFile"
        measure = f"Model load: {label} ({how}, median)"
        ours, text = time_of(entry)
        if ours is None:
            table.add(measure, text, peer, "—", "—")
            continue
        table.add(measure, f"{number_text(entry['ours_us'])} us", peer, f"{number_text(entry['peer_us'])} us",
                  ratio_text(entry["ours_us"], entry["peer_us"]))


def level_load_rows(table, benchmarks):
    """castle1's first load in a fresh process beside the peer's through its OpenGL driver on the same
    software renderer, once with the peer's own textures and once with the ones only ours loads too,
    and beside a bare loader of the same image files (bench_level_bench's FirstLoad: medians of
    alternating child processes)."""
    entry = benchmarks.get("FirstLoad/castle1/iterations:1")
    _, text = time_of(entry)
    runs = f"median of {entry['runs']:.0f} alternating runs" if entry and "runs" in entry else "median of alternating runs"
    textures = f"{entry['ours_textures']:.0f} textures" if entry and "ours_textures" in entry else "its textures"
    measure = (f"Level load: castle1, first load in a fresh process (ours: LoadBSP, {textures} decoded and uploaded "
               f"with mipmaps: colour maps, normal maps, lightmap images; the level's GLSL programs compiled and "
               f"linked; {runs})")
    peer = "peer engine, OpenGL driver on the same software renderer (Xvfb), castle1 from a .pk3"
    sides = (("peer", "its own textures only ({n}colour maps and the level file's lightmaps; no normal maps, "
                      "no shaders)", "{:.0f}: "),
             ("peer_with_ours", "its own textures and those only ours loads ({n}normal maps, the lightmap images, "
                                "the default maps)", "{:.0f} in all: "))
    for key, what, count in sides:
        if key != sides[0][0]:
            measure = "Level load: castle1, first load in a fresh process (ours, as above)"
        n = count.format(entry[key + "_textures"]) if entry and key + "_textures" in entry else ""
        baseline = f"{peer}: {what.format(n=n)}"
        if entry is None or "ours_ms" not in entry:
            table.add(measure, text, baseline, "—", "—")
        elif key + "_ms" not in entry:
            table.add(measure, f"{number_text(entry['ours_ms'])} ms", baseline,
                      "not run (needs the peer's library and an X display)", "—")
        else:
            table.add(measure, f"{number_text(entry['ours_ms'])} ms", baseline,
                      f"{number_text(entry[key + '_ms'])} ms", ratio_text(entry["ours_ms"], entry[key + "_ms"]))
    if entry and "ours_ms" in entry and "bare_ms" in entry:
        table.add("Level load: castle1, first load in a fresh process (ours, as above)",
                  f"{number_text(entry['ours_ms'])} ms",
                  "bare loader of the same image files in a fresh process: each decoded into RGBA and uploaded "
                  "with gluBuild2DMipmaps, nothing else", f"{number_text(entry['bare_ms'])} ms",
                  ratio_text(entry["ours_ms"], entry["bare_ms"]))


PNG_SETS = (("samples", "the {files}PNG files of the sample packages"),
            ("made", "the {files}made 1024x1024 textures (noisy RGBA, smooth RGB, grey, short palette)"))
PNG_SIDES = (("fresh", "a new DecodedImage for each file"), ("kept", "one DecodedImage kept across the pass"))
PNG_BASELINE = "the image library alone (stbi_load_from_memory), the same files in a fresh process"


def png_pass_rows(table, entry, what):
    """One set's pass: its time, its worst file of 64 KiB or more and its page faults, each side in turn."""
    rounds = f"{entry['rounds']:.0f} rounds"
    worst = dict(re.findall(r"worst (fresh|kept): ([^;]+)", entry.get("label", "")))
    for side, how in PNG_SIDES:
        table.add(f"PNG load: one pass over {what} at 4 channels in a fresh process (engine's decoder, {how}; "
                  f"median of {rounds})", f"{number_text(entry[side + '_ms'])} ms", PNG_BASELINE,
                  f"{number_text(entry['bare_ms'])} ms", ratio_text(entry[side + "_ms"], entry["bare_ms"]))
    for side, how in PNG_SIDES:
        if side in worst:
            table.add(f"PNG load: worst of the {entry['files_64k']:,.0f} files of 64 KiB or more in that pass, "
                      f"{worst[side]} (engine's decoder, {how}; fastest of {rounds})",
                      f"{number_text(entry[f'worst_{side}_ms'])} ms", "the image library alone, the same file",
                      f"{number_text(entry[f'worst_{side}_bare_ms'])} ms",
                      ratio_text(entry[f"worst_{side}_ms"], entry[f"worst_{side}_bare_ms"]))
    for side, how in PNG_SIDES:
        table.add(f"PNG load: minor page faults of that pass (engine's decoder, {how}; median of {rounds})",
                  f"{entry[side + '_faults']:,.0f}", PNG_BASELINE, f"{entry['bare_faults']:,.0f}",
                  ratio_text(entry[side + "_faults"], entry["bare_faults"]))


def png_load_rows(table, benchmarks):
    """bench_image_decode_bench: one pass decoding a set of PNG files at 4 channels in a fresh process,
    the engine's decoder (a new image for each file, and one image kept across the pass) beside the
    image library alone: the pass's time, the file of 64 KiB or more where the decoder is furthest
    behind, and the pass's minor page faults (medians of rounds of child processes in turned order);
    then the peak memory of one decode of a 4096x4096 RGBA texture."""
    for set_name, what in PNG_SETS:
        entry = benchmarks.get(f"PngLoad/{set_name}/iterations:1")
        if entry is not None and "bare_ms" in entry:
            png_pass_rows(table, entry, what.format(files=f"{entry['files']:,.0f} "))
        else:
            table.add(f"PNG load: one pass over {what.format(files='')} in a fresh process (engine's decoder)",
                      time_of(entry)[1], PNG_BASELINE, "—", "—")
    entry = benchmarks.get("PngPeak/rgba4096/iterations:1")
    measure = "Peak memory: one 4096x4096 RGBA texture PNG{} read and decoded once in a fresh process (engine's " \
              "decoder; the process's ru_maxrss, median of {}alternating runs)"
    baseline = "the image library alone, the same file in a fresh process"
    if entry is not None and "bare_peak_mib" in entry:
        table.add(measure.format(f" ({entry['file_mib']:.1f} MiB)", f"{entry['runs']:.0f} "),
                  f"{number_text(entry['engine_peak_mib'])} MiB", baseline,
                  f"{number_text(entry['bare_peak_mib'])} MiB",
                  ratio_text(entry["engine_peak_mib"], entry["bare_peak_mib"]))
    else:
        table.add(measure.format("", ""), time_of(entry)[1], baseline, "—", "—")


def collision_rows(table, run_dir):
    """Instructions per sweep, pick and build, and build wall time, for each level measured."""
    path = os.path.join(run_dir, "collision_peer.txt")
    text = open(path).read() if os.path.exists(path) else ""
    what = {"sweep": "Collision: ellipsoid sweep and slide", "pick": "Picking: ray of 4,096 units",
            "build": "Collision tree build"}
    peer = "peer engine's octree selector"
    # One block per level, from its title line ("<file>: <n> triangles, ...") to the next.
    titles = list(re.finditer(r"^(\S+): (\d+) triangles", text, re.M))
    if not titles:
        for label in what.values():
            table.add(label, "not run", peer, "—", "—")
        return
    for i, title in enumerate(titles):
        block = text[title.start():titles[i + 1].start() if i + 1 < len(titles) else len(text)]
        level = os.path.splitext(os.path.basename(title.group(1)))[0]
        where = f" ({level}, {int(title.group(2)):,} triangles)"
        for measure, label in what.items():
            m = re.search(rf"^\s+{measure}\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$", block, re.M)
            if m:
                table.add(f"{label}{where}", f"{float(m.group(1)):,.0f} instr", peer,
                          f"{float(m.group(2)):,.0f} instr", f"{float(m.group(3)):.2f}")
            elif re.search(rf"^\s+{measure}\s+callgrind run failed", block, re.M):
                table.add(f"{label}{where}", "callgrind run failed", peer, "—", "—")
        m = re.search(r"^\s+wall\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$", block, re.M)
        if m:
            table.add(f"Collision tree build, wall time (median of 5 alternating runs){where}",
                      f"{float(m.group(1)):.3g} ms", peer, f"{float(m.group(2)):.3g} ms",
                      f"{float(m.group(3)):.2f}")


def soak_rows(table, run_dir):
    path = os.path.join(run_dir, "soak.txt")
    text = open(path).read() if os.path.exists(path) else ""
    first = re.search(r"launch to first frame (\d+) ms", text)
    table.add("Launch to the first frame (graphics, castle1 set-up, first frame; soak)",
              f"{first.group(1)} ms" if first else "not run", "—", "—", "—")
    rates = re.findall(r"^frame (\d+)\s+resident (\d+) KB\s+heap in use (\d+) KB\s+GL errors \d+\s+([\d.]+) frames/s",
                       text, re.M)
    summary = re.search(r"soak: (\d+) frames, seed \d+, (\d+x\d+); GL errors (\d+)", text)
    checks = dict(re.findall(r"^soak check: (heap in use|resident) growth fitted after the warm-up (-?\d+ KB "
                             r"\(bound \d+ KB)", text, re.M))
    verdict = "passed" if "soak: passed" in text else "FAILED" if "soak: FAILED" in text else "not run"
    if rates and summary:
        frames, size, errors = summary.groups()
        ms = 1000.0 / float(rates[-1][3])
        memory = (f"; growth fitted after 5,000 frames: heap in use {checks['heap in use']}), "
                  f"resident {checks['resident']})" if len(checks) == 2 else "")
        table.add(f"Demo frame in the soak ({frames} frames at {size}, seeded input; {verdict}, "
                  f"GL errors {errors}{memory})", f"{ms:.3g} ms", "—", "—", "—")
    else:
        table.add("Demo soak", verdict, "—", "—", "—")


def main():
    run_dir = sys.argv[1]
    b = load_benchmarks(run_dir)
    t = Table()
    collision_rows(t, run_dir)
    t.pair(b, "Render pass: 40,960 lit triangles in 20 textured surfaces, 1280x720 (RenderWorld)",
           "BM_RenderWorld/real_time", "bare one-call draw of the same triangles", "BM_BareSingleDraw/real_time")
    model_load_rows(t, b)
    level_load_rows(t, b)
    png_load_rows(t, b)
    for level in ("castle1", "oa_dm4"):
        entry = b.get(f"LoadBsp/{level}/iterations:5")
        note = ""
        if entry and "parse_ms" in entry:
            note = f" (parse {entry['parse_ms']:.0f} ms, assemble {entry['assemble_ms']:.0f} ms)"
        t.alone(b, f"BSP load: {level}, loaded again and again in one process (LoadBSP with its textures and shaders)",
                f"LoadBsp/{level}/iterations:5", note)
    t.pair(b, "Demo frame: castle1 scene, UpdateWorld + RenderWorld, 1280x720", "Castle1Frame/min_time:2.000",
           "bare one-call draw of the level's triangles", "BareFrame/castle1/min_time:2.000")
    t.pair(b, "Level frame: oa_dm4, UpdateWorld + RenderWorld, 1280x720", "RealMapFrame/min_time:2.000",
           "bare one-call draw of the level's triangles", "BareFrame/oa_dm4/min_time:2.000")
    soak_rows(t, run_dir)
    t.pair(b, "Binding: 10,000 pivots made, moved, freed through wrappers", "BM_PivotsWrapped/10000",
           "the same through the engine", "BM_PivotsDirect/10000")
    t.pair(b, "Binding: one entity call through a wrapper", "BM_ForwardWrapped", "the same call direct",
           "BM_ForwardDirect")
    for i in range(4):
        t.pair(b, f"Binding's own reader: {label_of(b, f'BM_BindingReader/{i}')}", f"BM_BindingReader/{i}", "the engine's reader",
               f"BM_EngineReader/{i}")
    t.pair(b, "Render pass with stencil shadows", "BM_RenderWorldWithShadows/real_time", "the same without shadows",
           "BM_RenderWorldWithoutShadows/real_time")
    t.pair(b, "Shadow volume build", "BM_ShadowVolumeBuild", "transforming the caster's corners only",
           "BM_CornerTransformBaseline")
    t.pair(b, "Geosphere frame (1024, 1600)", "BM_GeosphereFrame/1024/1600", "static mesh of the same sphere",
           "BM_GeosphereStaticMeshFrame/1024/1600")
    table = t.markdown()
    print(table)
    print(f"\n{len(b)} benchmark results in this run; all of them are in {run_dir}/bench_*.json.")


if __name__ == "__main__":
    main()
