#!/usr/bin/env python3
"""Fails when two source folders include each other, directly or round a loop.

A folder is the directory a file sits in below client/, units/ or plugin/; an include of our own
("client/...", "units/...") points from the includer's folder to the included file's. The folders
must form a stack: any loop among them is printed with one include line for each of its steps.
"""
import pathlib
import re
import sys

TOPS = ("client", "units", "plugin")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:client|units|plugin)/[^"]+)"')


def folder_edges(root):
    edges = {}
    for top in TOPS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            source = str(path.parent.relative_to(root))
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = str(pathlib.PurePosixPath(match.group(1)).parent)
                if target != source:
                    where = f"{path.relative_to(root)}:{number}: {line.strip()}"
                    edges.setdefault(source, {}).setdefault(target, where)
    return edges


def loops(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in edges.get(node, {}):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    edges = folder_edges(root)
    found = loops(edges)
    for component in found:
        print("These folders include each other round a loop: " + ", ".join(component))
        members = set(component)
        for source in component:
            for target, where in sorted(edges.get(source, {}).items()):
                if target in members:
                    print(f"  {source} -> {target}  ({where})")
    if found:
        return 1
    print(f"Layers: {len(edges)} folders, no loops.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
