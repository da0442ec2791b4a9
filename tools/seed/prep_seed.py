#!/usr/bin/env python3
"""Writes the starter database's seed tables (seed/*.csv).

Sources: the AD1C country file (cty.csv, Debian package hamradio-files),
ISO 3166-1 and 3166-2 (Debian package iso-codes) and the flag pictures of
Debian package famfamfam-flag-png. Run by hand; the output is committed.

    python3 tools/seed/prep_seed.py [output-dir]

The flags a country names are copied to resources/flags, or to
<output-dir>/flags when an output folder is given.
"""

import bisect
import collections
import csv
import json
import re
import shutil
import sys
from fractions import Fraction
from pathlib import Path

CTY_CSV = Path('/usr/share/hamradio-files/cty.csv')
ISO_3166_1 = Path('/usr/share/iso-codes/json/iso_3166-1.json')
ISO_3166_2 = Path('/usr/share/iso-codes/json/iso_3166-2.json')
FLAG_PICTURES = Path('/usr/share/flags/countries/16x11')
SEED_DIR = Path(__file__).resolve().parents[2] / 'seed'
FLAGS_DIR = Path(__file__).resolve().parents[2] / 'resources' / 'flags'
# Each country's map picture and pointer, written by tools/mapgen.
COUNTRY_MAPS = Path(__file__).resolve().parent / 'country_maps.csv'
# Flags of the entities whose name is not an ISO 3166-1 one.
COUNTRY_FLAGS = Path(__file__).resolve().parent / 'country_flags.csv'

DIGITS = '0123456789'
LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
MAX_KEY = 5  # the log window keeps five characters of the prefix


# ---------------------------------------------------------------- callsigns

def digit_group(text):
    """End of the first digit group of text, or None when it has none.

    A digit in the first position does not start the group.
    """
    i = next((k for k in range(1, len(text)) if text[k] in DIGITS), None)
    if i is None:
        return None
    while i < len(text) and text[i] in DIGITS:
        i += 1
    return i


def call_prefix(call):
    """The lookup key of a call: up to and including its first digit group;
    None when there is no group or the group ends the call."""
    j = digit_group(call)
    if j is None or j == len(call):
        return None
    return call[:j]


def alias_keys(alias):
    """The lookup keys that calls starting with a cty prefix alias produce,
    for digit groups of one or two digits (special-event calls: R38AC)."""
    j = digit_group(alias)
    if j is None:
        # "IK" -> IK0..IK9, IK00..IK99; a single letter stands for its
        # two-letter block too, with one digit: "I" -> IA0..IZ9
        keys = [alias + d for d in DIGITS] + [alias + d + e for d in DIGITS for e in DIGITS]
        if re.fullmatch(r'[A-Z]', alias):
            keys += [alias + c + d for c in LETTERS for d in DIGITS]
        return [k for k in keys if len(k) <= MAX_KEY]
    if j < len(alias):
        # "VP2E" -> VP2
        return [alias[:j]]
    # "W6" -> W6, W60..W69; "A6" -> A61
    return [alias] + [alias + d for d in DIGITS if len(alias) < MAX_KEY]


# ----------------------------------------------------------------- locators

def maidenhead(lat, lon):
    """Six-character locator of a point (Fractions, degrees; lat north and
    lon east positive)."""
    x = lon + 180
    y = lat + 90
    x = min(max(x, Fraction(0)), Fraction(360) - Fraction(1, 10**6))
    y = min(max(y, Fraction(0)), Fraction(180) - Fraction(1, 10**6))
    letter = 'ABCDEFGHIJKLMNOPQRSTUVWX'
    return (letter[int(x // 20)] + letter[int(y // 10)]
            + str(int(x % 20 // 2)) + str(int(y % 10))
            + letter[int(x % 2 * 12)] + letter[int(y % 1 * 24)])


# ---------------------------------------------------------------- cty.csv

ALIAS_RE = re.compile(r'([A-Z0-9/]+)((?:\(\d+\)|\[\d+\]|\{[A-Z]+\}|<[^>]*>|~[^~]*~)*)')


# Entities whose code in the log differs from the cty prefix: Sardinia is
# logged as IS0 (the Italian selections take I and IS0).
CODE_OVERRIDES = {'Sardinia': 'IS0'}


def read_cty(path=CTY_CSV):
    """DXCC entities of cty.csv, WAE-only entries (prefix "*") left out.

    Each entity: dict with code, name, cont, cq, itu, lat, lon (east
    positive) and aliases, a list of (prefix, cq, itu, cont). Exact-call
    aliases ("=CALL") are dropped.
    """
    entities = []
    with open(path, newline='', encoding='utf-8') as f:
        for row in csv.reader(f):
            if not row or row[0].startswith('*'):
                continue
            prefix, name, _dxcc, cont, cq, itu, lat, lon, _tz, words = row[:10]
            ent = {
                'code': CODE_OVERRIDES.get(name, prefix.upper()), 'name': name, 'cont': cont,
                'cq': int(cq), 'itu': int(itu),
                # cty gives longitude west positive
                'lat': Fraction(lat), 'lon': -Fraction(lon),
                'aliases': [],
            }
            for word in words.rstrip(';').split():
                if word.startswith('='):
                    continue
                m = ALIAS_RE.fullmatch(word)
                if not m:
                    raise ValueError(f'{prefix}: unreadable alias {word!r}')
                over = m.group(2)
                a_cq = re.search(r'\((\d+)\)', over)
                a_itu = re.search(r'\[(\d+)\]', over)
                a_cont = re.search(r'\{([A-Z]+)\}', over)
                ent['aliases'].append((
                    m.group(1),
                    int(a_cq.group(1)) if a_cq else ent['cq'],
                    int(a_itu.group(1)) if a_itu else ent['itu'],
                    a_cont.group(1) if a_cont else ent['cont'],
                ))
            entities.append(ent)
    return entities


def country_maps():
    if not COUNTRY_MAPS.exists():
        return {}
    with COUNTRY_MAPS.open(encoding='utf-8', newline='') as f:
        return {r['Country']: r for r in csv.DictReader(f)}


# ------------------------------------------------------------------- flags

def name_key(name):
    """A country name as the flag lookup compares it."""
    name = name.lower().replace('&', ' and ').replace('.', ' ').replace(',', ' ')
    return ' '.join(name.split())


def iso_alpha2(path=ISO_3166_1):
    """Country name (ISO name, common and official names) -> alpha-2 code
    in lower case."""
    with open(path, encoding='utf-8') as f:
        countries = json.load(f)['3166-1']
    codes = {}
    for c in countries:
        for field in ('name', 'common_name', 'official_name'):
            if field in c:
                codes[name_key(c[field])] = c['alpha_2'].lower()
    return codes


def flag_table(path=COUNTRY_FLAGS):
    """Entity code -> (cty name, picture name without .png; '' for none)."""
    with open(path, encoding='utf-8', newline='') as f:
        return {r['Country']: (r['Name'], r['Flag']) for r in csv.DictReader(f)}


def available_flags(folder=FLAG_PICTURES):
    if not folder.is_dir():
        raise FileNotFoundError(f'{folder}: install famfamfam-flag-png')
    return {p.stem for p in folder.glob('*.png')}


def flag_files(entities, iso, table, available):
    """Entity code -> its flag file relative to the program folder
    ("flags/it.png"), '' when it has none.

    The table decides for the entities it lists; the others take the flag
    of the ISO country of the same name, when there is a picture of it.
    """
    codes = {e['code']: e['name'] for e in entities}
    for code, (name, flag) in table.items():
        if codes.get(code) != name:
            raise ValueError(f'{COUNTRY_FLAGS.name}: {code} {name!r} is not an entity')
        if flag and flag not in available:
            raise ValueError(f'{COUNTRY_FLAGS.name}: {code}: no picture {flag}.png')
    files = {}
    for code, name in codes.items():
        if code in table:
            flag = table[code][1]
        else:
            flag = iso.get(name_key(name), '')
            if flag not in available:
                flag = ''
        files[code] = f'flags/{flag}.png' if flag else ''
    return files


def copy_flags(files, folder, pictures=FLAG_PICTURES):
    """Puts the pictures named in files into folder, and only those."""
    used = {Path(f).name for f in files.values() if f}
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob('*.png'):
        if old.name not in used:
            old.unlink()
    for name in sorted(used):
        shutil.copyfile(pictures / name, folder / name)
    return len(used)


def country_rows(entities, flags=None):
    rows = []
    maps = country_maps()
    flags = flags or {}
    for e in entities:
        m = maps.get(e['code'], {})
        rows.append({
            'Country': e['code'], 'Descrizione': e['name'][:25].rstrip(),
            'Mappa': m.get('Mappa', ''), 'Flag': flags.get(e['code'], ''),
            'Pointer_X': int(m.get('Pointer_X', 0)), 'Pointer_Y': int(m.get('Pointer_Y', 0)),
            'Locator': maidenhead(e['lat'], e['lon']),
            'From': '', 'Deleted': '',
        })
    rows.sort(key=lambda r: r['Country'].lower())
    return rows


def index_order(row):
    """Sort key of a Prefissi row in the order of its unique index."""
    return (row['Prefisso'].lower(), row['Zona CQ'], row['Zona ITU'],
            row['Continente'].lower(), row['Country'].lower())


def longest_alias(text, aliases):
    return next((text[:n] for n in range(len(text), 0, -1) if text[:n] in aliases), None)


def prefissi_rows(entities):
    """For each key, first the answer most of its calls get: counted over the
    letter that follows the key, each letter taking the longest alias it
    completes; a tie goes to the longest alias the key starts with. Extra rows
    for other entities whose aliases extend the key, kept only where they sort
    after the first (the lookup reads only the first)."""
    aliases = {}
    for e in entities:
        for prefix, cq, itu, cont in e['aliases']:
            aliases[prefix] = (e['code'], cq, itu, cont)

    def row(key, answer):
        code, cq, itu, cont = answer
        return {'Prefisso': key, 'Country': code, 'Zona CQ': cq,
                'Zona ITU': itu, 'Continente': cont}

    ordered = sorted(aliases)
    keys = sorted({k for a in aliases for k in alias_keys(a)})
    rows = []
    for key in keys:
        covering = longest_alias(key, aliases)
        votes = collections.Counter()
        for c in LETTERS:
            a = key + c if key + c in aliases else covering
            if a:
                votes[aliases[a]] += 1
        first = None
        if votes:
            top = max(votes.values())
            best = [answer for answer, n in votes.items() if n == top]
            if covering and aliases[covering] in best:
                first = row(key, aliases[covering])
            elif len(best) == 1:
                first = row(key, best[0])
        longer = []
        i = bisect.bisect_right(ordered, key)
        while i < len(ordered) and ordered[i].startswith(key):
            longer.append(ordered[i])
            i += 1
        longer.sort(key=lambda a: (len(a), a))
        if covering:
            longer.insert(0, covering)
        chosen = [first] if first else []
        seen = {first['Country']} if first else set()
        for a in longer:
            r = row(key, aliases[a])
            if r['Country'] in seen:
                continue
            seen.add(r['Country'])
            if first is None or index_order(r) > index_order(first):
                chosen.append(r)
        rows.extend(chosen)
    rows.sort(key=index_order)
    return rows


# ---------------------------------------------------------------- provinces

def provincie_rows(entities, path=ISO_3166_2):
    """Italian provinces (two-letter ISO codes, and AO) under Italy, and the
    Sardinian ones also under Sardinia."""
    with open(path, encoding='utf-8') as f:
        subdivisions = json.load(f)['3166-2']
    italy = next(e['code'] for e in entities if e['name'] == 'Italy')
    sardinia = next(e['code'] for e in entities if e['name'] == 'Sardinia')
    sardegna = next(s['code'][3:] for s in subdivisions
                    if s['code'].startswith('IT-') and s['name'] == 'Sardegna')
    rows = []
    for s in subdivisions:
        code = s['code']
        if not re.fullmatch(r'IT-[A-Z]{2}', code):
            continue  # regions have numeric codes
        rows.append({'Country': italy, 'Provincia': code[3:], 'Descrizione': s['name']})
        if s.get('parent') == sardegna:
            rows.append({'Country': sardinia, 'Provincia': code[3:], 'Descrizione': s['name']})
    # ISO gives the Aosta Valley no province code; Italian province awards
    # count it as AO.
    rows.append({'Country': italy, 'Provincia': 'AO', 'Descrizione': 'Aosta'})
    rows.sort(key=lambda r: (r['Country'].lower(), r['Provincia'].lower()))
    return rows


# ------------------------------------------------------------ fixed tables

MODI = ['SSB', 'CW', 'FM', 'AM', 'RTTY', 'PSK31', 'SSTV', 'FT8', 'FT4',
        'JT65', 'MSK144', 'ATV', 'DIG']

# The kinds a VHF/UHF station logs, Tropo first; the note migration writes
# four of them (E sporadico, F2, Meteor Scatter, TEP).
PROPAGAZIONE = ['Tropo', 'Aurora', 'Meteor Scatter', 'E sporadico', 'EME',
                'Rain Scatter', 'Satellite', 'F2', 'TEP']

# Band, default MHz, IARU Region 1 edges in kHz, default mode.
BANDS = [
    ('160 m', '1.840', 1810, 2000, 'SSB'),
    (' 80 m', '3.700', 3500, 3800, 'SSB'),
    (' 40 m', '7.100', 7000, 7200, 'SSB'),
    (' 30 m', '10.120', 10100, 10150, 'CW'),  # no phone on 30 m
    (' 20 m', '14.200', 14000, 14350, 'SSB'),
    (' 17 m', '18.130', 18068, 18168, 'SSB'),
    (' 15 m', '21.300', 21000, 21450, 'SSB'),
    (' 12 m', '24.950', 24890, 24990, 'SSB'),
    (' 10 m', '28.500', 28000, 29700, 'SSB'),
    ('  6 m', '50.150', 50000, 52000, 'SSB'),
    ('  4 m', '70.200', 70000, 70500, 'SSB'),
    ('  2 m', '144.300', 144000, 146000, 'SSB'),
    (' 70cm', '432.200', 430000, 440000, 'SSB'),
    (' 23cm', '1296.200', 1240000, 1300000, 'SSB'),
    (' 13cm', '2320.200', 2300000, 2450000, 'SSB'),
    ('  9cm', '3400.100', 3400000, 3475000, 'SSB'),
    ('  6cm', '5760.200', 5650000, 5850000, 'SSB'),
    ('  3cm', '10368.200', 10000000, 10500000, 'SSB'),
]


def userrtx_rows():
    rows = []
    for banda, mhz, lo, hi, modo in BANDS:
        rows.append({
            'Banda': banda, 'Frequenza': mhz, 'RTX': '', 'Antenna': '',
            'Potenza': 100 if lo < 30000 else 10, 'Modo': modo,
            'RST': '599' if modo == 'CW' else '59',
            'FrequenzaI': lo, 'FrequenzaF': hi, 'AnnunceDX': 0, 'FilenameDX': '',
        })
    return rows


USER_COLUMNS = ['Call', 'Qra', 'Qth', 'Indirizzo', 'Provincia', 'Locator',
                'TNCBaud', 'TNCPort', 'TNCEcho', 'CallFile', 'CallInterval',
                'ClusterNode', 'TelnetCluster', 'TelnetWWConv']


def user_rows():
    row = dict.fromkeys(USER_COLUMNS, '')
    row.update(TNCBaud=9600, TNCPort='COM1', TNCEcho=0, CallInterval=0)
    return [row]


# ------------------------------------------------------------------ output

def csv_field(value):
    s = str(value)
    # Quote leading/trailing blanks too, so band names like "  2 m" survive
    # readers that trim unquoted fields.
    if any(c in s for c in ',"\r\n') or s != s.strip(' '):
        return '"' + s.replace('"', '""') + '"'
    return s


def write_csv(path, columns, rows):
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(','.join(columns) + '\n')
        for r in rows:
            f.write(','.join(csv_field(r[c]) for c in columns) + '\n')


def build(entities, flags=None):
    """Table name -> (columns, rows); flags: entity code -> flag file."""
    return {
        'Country': (['Country', 'Descrizione', 'Mappa', 'Flag', 'Pointer_X',
                     'Pointer_Y', 'Locator', 'From', 'Deleted'],
                    country_rows(entities, flags)),
        'Prefissi': (['Prefisso', 'Country', 'Zona CQ', 'Zona ITU', 'Continente'],
                     prefissi_rows(entities)),
        'Provincie': (['Country', 'Provincia', 'Descrizione'],
                      provincie_rows(entities)),
        'Modi': (['Codice', 'Modo'],
                 [{'Codice': i, 'Modo': m} for i, m in enumerate(MODI, 1)]),
        'Propagazione': (['Codice', 'Propagazione'],
                         [{'Codice': i, 'Propagazione': p}
                          for i, p in enumerate(PROPAGAZIONE, 1)]),
        'UserRTX': (['Banda', 'Frequenza', 'RTX', 'Antenna', 'Potenza', 'Modo',
                     'RST', 'FrequenzaI', 'FrequenzaF', 'AnnunceDX', 'FilenameDX'],
                    userrtx_rows()),
        'User': (USER_COLUMNS, user_rows()),
    }


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else SEED_DIR
    flags_out = out / 'flags' if len(argv) > 1 else FLAGS_DIR
    out.mkdir(parents=True, exist_ok=True)
    entities = read_cty()
    flags = flag_files(entities, iso_alpha2(), flag_table(), available_flags())
    for table, (columns, rows) in build(entities, flags).items():
        write_csv(out / f'{table}.csv', columns, rows)
        print(f'{table}.csv: {len(rows)} rows')
    pictures = copy_flags(flags, flags_out)
    print(f'flags: {sum(1 for f in flags.values() if f)} countries, {pictures} pictures')


if __name__ == '__main__':
    main(sys.argv)
