#!/usr/bin/env python3
"""Writes the files to deploy, and only them, from a browser build into one folder.

    web/deploy.py BUILD_DIR SITE_DIR

The runtime, code and assets get the build's version in their names (so a server may let browsers
keep them for a year), the page learns those names and sizes (its progress bar), the service
worker learns the version and the files to keep offline, the icons are drawn (tools/icons), and
every file that compresses gets a .gz beside it (and a .br where Debian's brotli is installed) for
the server to send as it is.
"""
import gzip
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

# What the build makes that a browser loads: (file in the build, kind in the page's build table).
BUILT = [("zarnball.js", "js"), ("zarnball.wasm", "wasm"), ("zarnball.data", "data")]
WEB = pathlib.Path(__file__).resolve().parent
ICONS = WEB.parent / "tools" / "icons"


def compress(path: pathlib.Path) -> dict:
    raw = path.read_bytes()
    sizes = {"raw": len(raw)}
    packed = gzip.compress(raw, 9, mtime=0)
    if len(packed) < 0.9 * len(raw):
        path.with_name(path.name + ".gz").write_bytes(packed)
        sizes["gz"] = len(packed)
        if shutil.which("brotli"):
            br = path.with_name(path.name + ".br")
            subprocess.run(["brotli", "-q", "11", "-f", "-o", str(br), str(path)], check=True)
            sizes["br"] = br.stat().st_size
    return sizes


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, site = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    missing = [name for name, _ in BUILT if not (build / name).is_file()]
    if missing:
        print(f"deploy: {build} lacks {', '.join(missing)} (build it first: web/build.sh)", file=sys.stderr)
        return 1
    digest = hashlib.sha256()
    for name, _ in BUILT:
        digest.update((build / name).read_bytes())
    version = digest.hexdigest()[:10]

    if site.exists():
        shutil.rmtree(site)
    site.mkdir(parents=True)
    table = {}
    for name, kind in BUILT:
        stem, ext = name.rsplit(".", 1)
        versioned = f"{stem}.{version}.{ext}"
        shutil.copyfile(build / name, site / versioned)
        table[kind] = [versioned, (build / name).stat().st_size]
    page = (build / "index.html").read_text()
    table["sw"] = True
    page, found = re.subn(r"/\*build\*/ \{[^}]*\}", "/*build*/ " + json.dumps(table), page)
    if found != 1:
        print("deploy: index.html has no /*build*/ table", file=sys.stderr)
        return 1
    (site / "index.html").write_text(page)
    shutil.copyfile(WEB / "manifest.webmanifest", site / "manifest.webmanifest")
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, str(ICONS))
    import make_icons  # tools/icons: the icons' drawing

    for name, size, maskable in make_icons.ICONS:
        (site / "icons").mkdir(exist_ok=True)
        (site / "icons" / name).write_bytes(make_icons.draw(size, maskable))
    offline = ["./"] + sorted(p.relative_to(site).as_posix() for p in site.rglob("*") if p.is_file() and p.name != "index.html")
    worker = (WEB / "sw.js").read_text().replace("/*version*/", version).replace("/*files*/ []", json.dumps(offline))
    (site / "sw.js").write_text(worker)

    report = {"version": version, "files": {}}
    for path in sorted(p for p in site.rglob("*") if p.is_file()):
        report["files"][path.relative_to(site).as_posix()] = compress(path)
    (build / "deploy.json").write_text(json.dumps(report, indent=2) + "\n")
    total = {k: sum(f.get(k, f["raw"]) for f in report["files"].values()) for k in ("raw", "gz", "br")}
    print(f"deploy: {site} (version {version}): {len(report['files'])} files, "
          f"{total['raw'] / 1e6:.2f} MB, gzip {total['gz'] / 1e6:.2f} MB, brotli {total['br'] / 1e6:.2f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
