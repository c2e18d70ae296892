#!/usr/bin/env python3
"""What the shell's heap holds more at one point than at another, by who made it.

    bench/idle/heap-diff.py BEFORE.stacks AFTER.stacks [UNDER]

The files are bench/idle/panel-heap.sh's live bytes by stack. Each live byte goes to the
outermost frame of the toolbox's own code in its stack (or, with UNDER, to the first frame of
ours below the frame named UNDER, e.g. "ShellApplication::makePanel"), and beside it the
innermost named frame of the library that allocated it.
"""
import collections
import re
import sys

OURS = re.compile(r'(zent::|clipboard::|calendar::|pomodoro::|sysmon::|battery::|vibeusage::|lanshare::'
                  r'|shelf::|screenshot::|note::)')


def live(path):
    stacks = collections.Counter()
    for line in open(path):
        stack, _, size = line.rstrip().rpartition(' ')
        stacks[stack] += int(size)
    return stacks


def owner(stack, under):
    frames = [f.split(' (')[0] for f in stack.split(';') if f]
    ours = [f for f in frames if OURS.search(f)]
    if under:
        at = next((i for i, f in enumerate(ours) if under in f), None)
        if at is None:
            return None
        ours = ours[at + 1:]
    library = [f for f in frames if not f.startswith('0x') and not OURS.search(f)
               and 'malloc' not in f and 'operator new' not in f]
    return (ours[0][:90] if ours else '(not ours)', library[-1][:60] if library else '?')


def main():
    before, after = live(sys.argv[1]), live(sys.argv[2])
    under = sys.argv[3] if len(sys.argv) > 3 else None
    by_owner, by_pair = collections.Counter(), collections.Counter()
    for stacks, sign in ((after, 1), (before, -1)):
        for stack, size in stacks.items():
            key = owner(stack, under)
            if key is None:
                continue
            by_owner[key[0]] += sign * size
            by_pair[key] += sign * size
    print(f'live bytes more: {sum(by_owner.values()) / 1024:.1f} KiB')
    for name, size in sorted(by_owner.items(), key=lambda kv: -abs(kv[1]))[:25]:
        print(f'{size / 1024:9.1f} KiB  {name}')
    print('by the allocating library function:')
    for (name, library), size in sorted(by_pair.items(), key=lambda kv: -abs(kv[1]))[:25]:
        print(f'{size / 1024:9.1f} KiB  {name} | {library}')


if __name__ == '__main__':
    main()
