#!/usr/bin/env python3
"""How many real calls the seed's Prefissi table resolves as cty.dat does.

Expected answer: cty.dat's own (exact "=CALL" entries first, then the
longest prefix, with the (CQ) [ITU] {continent} overrides); the WAE-only
entries ("*") are left out as in seed/Country.csv. Actual answer: the
program's lookup on seed/Prefissi.csv (the call's key, first row of the key
in index order).

Calls: MASTER.SCP without comment lines. A call with "/" is measured only as
a portable form (suffix /P, /M or /QRP: cty.dat answers as for the bare call)
since the key rule has no other "/" handling.

    python3 tools/seed/measure_prefixes.py [--misses N] [calls-file]
"""

import argparse
import collections
import csv
import re
import sys
from pathlib import Path

from prep_seed import SEED_DIR, call_prefix

CTY_DAT = Path('/usr/share/hamradio-files/cty.dat')
MASTER_SCP = Path('/usr/share/hamradio-files/MASTER.SCP')
PORTABLE = ('/P', '/M', '/QRP')

OVERRIDE_RE = re.compile(r'([=]?[A-Z0-9/]+)((?:\(\d+\)|\[\d+\]|<[^>]*>|\{[A-Z]+\}|~[^~]*~)*)')


def read_cty_dat(path=CTY_DAT):
    """(prefixes, exact calls): each maps text -> (code, cq, itu, cont)."""
    prefixes, exact = {}, {}
    text = path.read_text(encoding='latin-1')
    for record in text.split(';'):
        record = record.strip()
        if not record:
            continue
        head, _, body = record.partition('\n')
        fields = [f.strip() for f in head.split(':')]
        name, cq, itu, cont, _lat, _lon, _tz, code = fields[:8]
        if code.startswith('*'):
            continue  # WAE-only
        code = code.upper()
        for word in body.replace('\n', ' ').replace(',', ' ').split():
            m = OVERRIDE_RE.fullmatch(word)
            if not m:
                raise ValueError(f'{name}: unreadable {word!r}')
            over = m.group(2)
            a_cq = re.search(r'\((\d+)\)', over)
            a_itu = re.search(r'\[(\d+)\]', over)
            a_cont = re.search(r'\{([A-Z]+)\}', over)
            answer = (code,
                      int(a_cq.group(1)) if a_cq else int(cq),
                      int(a_itu.group(1)) if a_itu else int(itu),
                      a_cont.group(1) if a_cont else cont)
            if m.group(1).startswith('='):
                exact[m.group(1)[1:]] = answer
            else:
                prefixes[m.group(1)] = answer
    return prefixes, exact


def expected_answer(call, prefixes, exact):
    if call in exact:
        return exact[call]
    for suffix in PORTABLE:
        if call.endswith(suffix):
            return expected_answer(call[:-len(suffix)], prefixes, exact)
    for n in range(len(call), 0, -1):
        if call[:n] in prefixes:
            return prefixes[call[:n]]
    return None


def read_prefissi(path):
    """Key -> first row in index order, as (code, cq, itu, cont)."""
    first = {}
    with open(path, newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            row = (r['Country'], int(r['Zona CQ']), int(r['Zona ITU']), r['Continente'])
            order = (row[1], row[2], row[3].lower(), row[0].lower())
            key = r['Prefisso'].upper()
            if key not in first or order < first[key][0]:
                first[key] = (order, r['Prefisso'], row)
    return {key: (prefisso, row) for key, (_, prefisso, row) in first.items()}


def actual_answer(call, table):
    key = call_prefix(call)
    if key is None or key.upper() not in table:
        return None
    prefisso, row = table[key.upper()]
    return row if prefisso == key else None  # the key must match with its case


def read_calls(path):
    calls = []
    for line in path.read_text(encoding='latin-1').splitlines():
        call = line.strip().upper()
        if not call or call.startswith('#'):
            continue
        if '/' in call and not (call.endswith(PORTABLE) and call.count('/') == 1):
            continue
        calls.append(call)
    return calls


def miss_class(call, want, got):
    key = call_prefix(call)
    if key is None:
        return 'no key'
    if got is None:
        return f'key {key} not in table'
    if want is None:
        return 'not in cty.dat'
    if want[0] != got[0]:
        return f'{key}: {got[0]} for {want[0]}'
    return f'{key}: zones {got[1:]} for {want[1:]}'


def measure(calls, prefixes, exact, table):
    country = full = 0
    misses = collections.Counter()
    examples = {}
    for call in calls:
        want = expected_answer(call, prefixes, exact)
        got = actual_answer(call, table)
        if (want and want[0]) == (got and got[0]):
            country += 1
        if want == got:
            full += 1
        else:
            c = miss_class(call, want, got)
            misses[c] += 1
            examples.setdefault(c, call)
    return country, full, misses, examples


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('calls', nargs='?', type=Path, default=MASTER_SCP)
    ap.add_argument('--prefissi', type=Path, default=SEED_DIR / 'Prefissi.csv')
    ap.add_argument('--misses', type=int, default=15, help='miss classes to list')
    args = ap.parse_args(argv[1:])
    prefixes, exact = read_cty_dat()
    calls = read_calls(args.calls)
    country, full, misses, examples = measure(calls, prefixes, exact, read_prefissi(args.prefissi))
    n = len(calls)
    print(f'calls: {n}')
    print(f'right country: {country} ({100 * country / n:.2f}%)')
    print(f'right country, zones and continent: {full} ({100 * full / n:.2f}%)')
    for c, k in misses.most_common(args.misses):
        print(f'{k:6}  {c}  (e.g. {examples[c]})')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
