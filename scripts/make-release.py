#!/usr/bin/env python3
"""Makes a signed Ampliko release from a folder, laid out for an HTTPS update server.

    scripts/make-release.py [--program NAME] [--info TEXT] [--sign-files] SOURCE VERSION BASE_URL SECRET_KEY SITE

SOURCE holds `program/` (files for the program folder, sub-folders kept) and `data/` (files for
the per-user data folder). The files are copied to SITE/NAME-VERSION/, and the update document
SITE/download/update/NAME.xml lists each with its destination, size and SHA-256; the document is
signed with the minisign secret key as NAME.xml.minisig beside it. BASE_URL is the address at
which SITE/NAME-VERSION/ is served. With --sign-files each file also gets its own signature.
The release format is described in docs/release-format.md.
"""
import argparse
import hashlib
import pathlib
import shutil
import subprocess
import sys
from xml.sax.saxutils import quoteattr

DESTINATIONS = {"program": "[applicationpath]", "data": "[applicationdatapath]"}


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 16), b""):
            digest.update(chunk)
    return digest.hexdigest()


def sign(secret_key, path, comment):
    # A list of arguments, never a shell: names come from the release folder.
    subprocess.run(["minisign", "-S", "-s", str(secret_key), "-m", str(path), "-t", comment], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("version")
    parser.add_argument("base_url")
    parser.add_argument("secret_key", type=pathlib.Path)
    parser.add_argument("site", type=pathlib.Path)
    parser.add_argument("--program", default="ampliko")
    parser.add_argument("--info", default="")
    parser.add_argument("--sign-files", action="store_true")
    args = parser.parse_args()

    if not all(part.isdigit() for part in args.version.split(".")):
        sys.exit(f"make-release: the version {args.version!r} is not dotted numbers")
    release = args.site / f"{args.program}-{args.version}"
    if release.exists():
        sys.exit(f"make-release: {release} exists; a release is never made twice")
    comment = f"{args.program} {args.version}"
    elements = []
    for top, destdir in DESTINATIONS.items():
        root = args.source / top
        for path in sorted(p for p in root.rglob("*") if p.is_file()) if root.is_dir() else []:
            name = path.relative_to(args.source).as_posix()
            sub = path.parent.relative_to(root).as_posix()
            target = release / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, target)
            attributes = {"name": name, "destdir": destdir if sub == "." else f"{destdir}/{sub}",
                          "size": str(target.stat().st_size), "sha256": sha256(target)}
            if args.sign_files:
                sign(args.secret_key, target, comment)
                attributes["minisig"] = name + ".minisig"
            elements.append("  <file " + " ".join(f"{k}={quoteattr(v)}" for k, v in attributes.items()) + "/>")
    if not elements:
        sys.exit(f"make-release: {args.source} holds no files under program/ or data/")
    document = args.site / "download" / "update" / f"{args.program.lower()}.xml"
    document.parent.mkdir(parents=True, exist_ok=True)
    document.write_text("<update>\n"
                        f"  <release version={quoteattr(args.version)} info={quoteattr(args.info)}/>\n"
                        f"  <baseurl path={quoteattr(args.base_url.rstrip('/'))}/>\n" + "\n".join(elements) + "\n</update>\n",
                        encoding="utf-8")
    sign(args.secret_key, document, comment)
    print(document)


if __name__ == "__main__":
    main()
