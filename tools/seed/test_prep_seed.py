"""Tests of prep_seed and of the committed seed/*.csv.

Run from tools/seed:  python3 -m unittest
"""

import collections
import contextlib
import csv
import io
import sqlite3
import re
import tempfile
import unittest
from fractions import Fraction
from pathlib import Path

import prep_seed
from prep_seed import alias_keys, call_prefix, maidenhead

ROOT = Path(__file__).resolve().parents[2]
SEED = ROOT / 'seed'
FLAGS = ROOT / 'resources' / 'flags'
SCHEMA = ROOT / 'src' / 'data' / 'schema.sql'
TABLES = ['Country', 'Prefissi', 'Provincie', 'Modi', 'Propagazione', 'UserRTX', 'User']


def read_seed(table):
    with open(SEED / f'{table}.csv', newline='', encoding='utf-8') as f:
        return list(csv.DictReader(f))


def schema_columns():
    """Table -> {column: declared type}."""
    text = SCHEMA.read_text(encoding='utf-8')
    tables = {}
    for name, body in re.findall(r'CREATE TABLE "([^"]+)" \((.*?)\n\);', text, re.S):
        tables[name] = dict(re.findall(r'^\s*"([^"]+)"\s+(\w+)', body, re.M))
    return tables


def find_prefisso(rows, call):
    """The lookup the program makes: the first row, in index order, whose
    Prefisso equals the call's key."""
    key = call_prefix(call)
    hits = sorted((r for r in rows if r['Prefisso'] == key),
                  key=lambda r: (int(r['Zona CQ']), int(r['Zona ITU']),
                                 r['Continente'].lower(), r['Country'].lower()))
    return hits[0] if hits else None


class CallPrefixTest(unittest.TestCase):
    def test_key_is_call_up_to_first_digit_group(self):
        for call, key in [('IK2ABC', 'IK2'), ('K1ABC', 'K1'), ('E51AB', 'E51'),
                          ('4X4ABC', '4X4'), ('9A2AA', '9A2'), ('3DA0AB', '3DA0'),
                          ('IK2ABC/P', 'IK2'), ('F/IK2ABC', 'F/IK2'), ('ik2abc', 'ik2')]:
            self.assertEqual(call_prefix(call), key, call)

    def test_no_key(self):
        for call in ['IK', 'IK2', 'K12', '', 'I', '4XABC', '4']:
            self.assertIsNone(call_prefix(call), call)

    def test_alias_keys_match_what_calls_produce(self):
        digits = '0123456789'
        two = [d + e for d in digits for e in digits]
        self.assertEqual(alias_keys('IK'), ['IK' + d for d in digits] + ['IK' + g for g in two])
        self.assertEqual(alias_keys('4X'), ['4X' + d for d in digits] + ['4X' + g for g in two])
        self.assertEqual(alias_keys('VP2E'), ['VP2'])
        self.assertEqual(alias_keys('KH6'), ['KH6'] + ['KH6' + d for d in digits])
        self.assertEqual(alias_keys('3DA'), ['3DA' + d for d in digits] + ['3DA' + g for g in two])
        self.assertEqual(alias_keys('KH7K'), ['KH7'])
        keys = alias_keys('I')
        self.assertLessEqual({'I2', 'I22', 'IK2', 'IZ9'}, set(keys))
        self.assertNotIn('I', keys)
        self.assertNotIn('IK22', keys)  # two-digit groups only right after the alias
        self.assertEqual(len(keys), len(set(keys)))
        self.assertEqual(set(alias_keys('A6')), {'A6'} | {'A6' + d for d in digits})
        self.assertEqual(alias_keys('ABCD1'), ['ABCD1'])  # five characters: no second digit
        for alias in ['I', 'IK', '4X', 'VP2E', 'A6', '3DA', 'W6', 'ABCD1']:
            for key in alias_keys(alias):
                self.assertEqual(call_prefix(key + 'AB'), key, (alias, key))


class MaidenheadTest(unittest.TestCase):
    def test_points(self):
        F = Fraction
        self.assertEqual(maidenhead(F('45.0208'), F('12.0417')), 'JN65AA')
        self.assertEqual(maidenhead(F('-34.6'), F('-58.4')), 'GF05TJ')
        self.assertEqual(maidenhead(F(0), F(0)), 'JJ00AA')
        self.assertEqual(maidenhead(F(-90), F(-180)), 'AA00AA')
        self.assertEqual(maidenhead(F(90), F(180)), 'RR99XX')


CTY_SAMPLE = """\
I,Italy,248,EU,15,28,42.82,-12.58,-1.0,4U I =IK0XXX;
IS,Sardinia,225,EU,15,28,40.15,-9.27,-1.0,IM0 IS0 IW0U;
*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;
K,United States,291,NA,5,8,37.60,91.87,5.0,K W W6(3)[6];
KH6,Hawaii,110,OC,31,61,21.12,157.48,10.0,KH6 KH7;
KH7K,Kure Island,138,OC,31,61,29.00,178.00,10.0,KH7K;
CE0X,San Felix,217,SA,12,14,-26.28,80.07,4.0,CE0X;
CE0Y,Easter Island,47,SA,12,63,-27.10,109.37,6.0,CE0;
VP2E,Anguilla,12,NA,8,11,18.23,63.00,4.0,VP2E;
VP2M,Montserrat,177,NA,8,11,16.75,62.18,4.0,VP2M;
XX,Test,1,AF,1,2,0,0,0,XX1{AS};
UA,European Russia,54,EU,16,29,53.65,-41.37,-4.0,R U R9F;
UA9,Asiatic Russia,15,AS,17,30,55.88,-84.08,-7.0,R9 R0(19)[33];
BY,China,318,AS,24,44,36.00,-102.00,-8.0,BG %s %s;
""" % (' '.join(f'BG8{c}[43]' for c in 'ABCDEFGHIJKLMN'),  # 14 of 26 letters
       ' '.join(f'BG7{c}[43]' for c in 'ABCDEFGHIJKLM'))  # 13: a tie


class DerivationTest(unittest.TestCase):
    """prefissi_rows and read_cty on a small country file."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / 'cty.csv'
            path.write_text(CTY_SAMPLE, encoding='utf-8')
            cls.entities = prep_seed.read_cty(path)
        cls.rows = prep_seed.prefissi_rows(cls.entities)
        cls.by_key = collections.defaultdict(list)
        for r in cls.rows:
            cls.by_key[r['Prefisso']].append((r['Country'], r['Zona CQ'], r['Zona ITU'], r['Continente']))

    def test_entities(self):
        codes = [e['code'] for e in self.entities]
        self.assertNotIn('*IT9', codes)
        self.assertNotIn('IT9', codes)
        italy = self.entities[0]
        self.assertEqual([a[0] for a in italy['aliases']], ['4U', 'I'])  # "=IK0XXX" dropped
        self.assertEqual(italy['lon'], Fraction('12.58'))  # cty gives west positive

    def test_longest_alias_wins(self):
        self.assertEqual(self.by_key['IK2'], [('I', 15, 28, 'EU')])
        self.assertEqual(self.by_key['IS0'], [('IS0', 15, 28, 'EU')])  # Sardinia logged as IS0
        self.assertEqual(self.by_key['IT9'], [('I', 15, 28, 'EU')])  # WAE-only entry ignored
        self.assertEqual(self.by_key['4U1'], [('I', 15, 28, 'EU')])

    def test_zone_overrides(self):
        self.assertEqual(self.by_key['W6'], [('K', 3, 6, 'NA')])
        self.assertEqual(self.by_key['WA6'], [('K', 5, 8, 'NA')])
        self.assertEqual(self.by_key['XX1'], [('XX', 1, 2, 'AS')])

    def test_two_digit_groups(self):
        self.assertEqual(self.by_key['R38'], [('UA', 16, 29, 'EU')])
        self.assertEqual(self.by_key['R98'], [('UA9', 17, 30, 'AS')])
        self.assertEqual(self.by_key['R05'], [('UA9', 19, 33, 'AS')])
        self.assertEqual(self.by_key['W60'], [('K', 3, 6, 'NA')])
        self.assertEqual(self.by_key['I22'], [('I', 15, 28, 'EU')])
        self.assertNotIn('IK22', self.by_key)  # only right after the alias
        self.assertNotIn('I222', self.by_key)

    def test_answer_most_calls_of_the_key_get(self):
        # 14 of the 26 letters after BG8 are in ITU zone 43
        self.assertEqual(self.by_key['BG8'], [('BY', 24, 43, 'AS')])
        # 13 of 26: the tie goes to the alias the key starts with
        self.assertEqual(self.by_key['BG7'], [('BY', 24, 44, 'AS')])
        self.assertEqual(self.by_key['BG80'], [('BY', 24, 44, 'AS')])
        # R9F goes to European Russia; the other letters keep R9 Asiatic,
        # and the European row would sort first, so it is left out
        self.assertEqual(self.by_key['R9'], [('UA9', 17, 30, 'AS')])

    def test_shared_keys(self):
        # another entity behind a longer alias is kept when it sorts after
        self.assertEqual(self.by_key['IW0'], [('I', 15, 28, 'EU'), ('IS0', 15, 28, 'EU')])
        self.assertEqual(self.by_key['KH7'], [('KH6', 31, 61, 'OC'), ('KH7K', 31, 61, 'OC')])
        # ... and dropped when it would come first and take over the lookup
        self.assertEqual(self.by_key['CE0'], [('CE0Y', 12, 63, 'SA')])
        # no alias covers the key: every entity behind it
        self.assertEqual(self.by_key['VP2'], [('VP2E', 8, 11, 'NA'), ('VP2M', 8, 11, 'NA')])


class SeedFormatTest(unittest.TestCase):
    def test_encoding_line_ends_and_headers(self):
        columns = schema_columns()
        for table in TABLES:
            raw = (SEED / f'{table}.csv').read_bytes()
            self.assertFalse(raw.startswith(b'\xef\xbb\xbf'), table)
            self.assertNotIn(b'\r', raw, table)
            self.assertTrue(raw.endswith(b'\n'), table)
            raw.decode('utf-8')
            header = raw.split(b'\n', 1)[0].decode().split(',')
            self.assertLessEqual(set(header), set(columns[table]), table)
            self.assertEqual(len(header), len(set(header)), table)

    def test_loads_into_schema(self):
        # unique indexes (case-insensitive) and NOT NULL columns accept the rows
        columns = schema_columns()
        db = sqlite3.connect(':memory:')
        db.executescript(SCHEMA.read_text(encoding='utf-8'))
        for table in TABLES:
            for r in read_seed(table):
                names = ','.join('"%s"' % c for c in r)
                marks = ','.join('?' * len(r))
                values = [None if v == '' and columns[table][c] != 'TEXT' else v
                          for c, v in r.items()]
                db.execute(f'INSERT INTO "{table}" ({names}) VALUES ({marks})', values)
        db.close()

    def test_band_names_keep_leading_blanks(self):
        text = (SEED / 'UserRTX.csv').read_text(encoding='utf-8')
        self.assertIn('\n"  2 m",', text)
        self.assertIn('\n" 70cm",', text)
        bands = [r['Banda'] for r in read_seed('UserRTX')]
        self.assertEqual(bands, ['160 m', ' 80 m', ' 40 m', ' 30 m', ' 20 m', ' 17 m', ' 15 m',
                                 ' 12 m', ' 10 m', '  6 m', '  4 m', '  2 m', ' 70cm', ' 23cm',
                                 ' 13cm', '  9cm', '  6cm', '  3cm'])

    def test_regenerating_gives_the_committed_files(self):
        if not (prep_seed.CTY_CSV.exists() and prep_seed.ISO_3166_1.exists()
                and prep_seed.ISO_3166_2.exists() and prep_seed.FLAG_PICTURES.is_dir()):
            self.skipTest('source files not installed')
        with tempfile.TemporaryDirectory() as d:
            with contextlib.redirect_stdout(io.StringIO()):
                prep_seed.main(['prep_seed.py', d])
            for table in TABLES:
                self.assertEqual((Path(d) / f'{table}.csv').read_bytes(),
                                 (SEED / f'{table}.csv').read_bytes(), table)
            made = {p.name: p.read_bytes() for p in (Path(d) / 'flags').iterdir()}
            self.assertEqual(made, {p.name: p.read_bytes() for p in FLAGS.iterdir()})


class SeedCountryTest(unittest.TestCase):
    def test_codes_and_locators(self):
        rows = read_seed('Country')
        for r in rows:
            self.assertRegex(r['Country'], r'^[A-Z0-9/]{1,5}$')
            self.assertTrue(0 < len(r['Descrizione']) <= 25, r)
            self.assertRegex(r['Locator'], r'^[A-R]{2}[0-9]{2}[A-X]{2}$', r)
        loc = {r['Country']: r['Locator'] for r in rows}
        self.assertRegex(loc['I'], r'^JN[56]')
        self.assertRegex(loc['K'], r'^(EM|FN)')
        self.assertRegex(loc['VK'], r'^(P|Q)')
        self.assertRegex(loc['LU'], r'^(F|G)')


class FlagTest(unittest.TestCase):
    """flag_files on a few entities, ISO names and pictures."""

    ENTITIES = [{'code': c, 'name': n} for c, n in [
        ('I', 'Italy'), ('DL', 'Fed. Rep. of Germany'), ('IS0', 'Sardinia'),
        ('9Y', 'Trinidad & Tobago'), ('1A', 'Sov Mil Order of Malta'),
        ('Z8', 'Republic of South Sudan'), ('CE9', 'Antarctica'), ('GM', 'Scotland'),
        ('OK', 'Czech Republic')]]
    ISO = {prep_seed.name_key(n): c for n, c in [
        ('Italy', 'it'), ('Germany', 'de'), ('Trinidad and Tobago', 'tt'),
        ('Republic of South Sudan', 'ss'), ('Antarctica', 'aq'), ('Czechia', 'cz'),
        ('Czech Republic', 'cz'), ('Malta', 'mt')]}
    TABLE = {'DL': ('Fed. Rep. of Germany', 'de'), 'IS0': ('Sardinia', 'it'),
             '1A': ('Sov Mil Order of Malta', ''), 'GM': ('Scotland', 'scotland')}
    PICTURES = {'it', 'de', 'tt', 'cz', 'mt', 'scotland', 'gb'}

    def test_entities(self):
        files = prep_seed.flag_files(self.ENTITIES, self.ISO, self.TABLE, self.PICTURES)
        self.assertEqual(files, {
            'I': 'flags/it.png',         # ISO name
            'DL': 'flags/de.png',        # the table, the name differs
            'IS0': 'flags/it.png',       # part of a country: its country's flag
            '9Y': 'flags/tt.png',        # "&" read as "and"
            '1A': '',                    # the table says none
            'Z8': '',                    # ISO country without a picture
            'CE9': '',
            'GM': 'flags/scotland.png',  # a picture of its own
            'OK': 'flags/cz.png',
        })

    def test_table_must_match_entities_and_pictures(self):
        for table in [{'DL': ('Germany', 'de')},           # not the cty name
                      {'XX': ('Nowhere', 'it')},           # no such entity
                      {'DL': ('Fed. Rep. of Germany', 'xx')}]:  # no picture
            with self.assertRaises(ValueError, msg=table):
                prep_seed.flag_files(self.ENTITIES, self.ISO, table, self.PICTURES)

    def test_copy_keeps_only_the_named_pictures(self):
        with tempfile.TemporaryDirectory() as d:
            pictures, out = Path(d) / 'pictures', Path(d) / 'out'
            pictures.mkdir()
            out.mkdir()
            for name in ['it.png', 'de.png', 'fr.png']:
                (pictures / name).write_bytes(name.encode())
            (out / 'fr.png').write_bytes(b'old')
            n = prep_seed.copy_flags({'I': 'flags/it.png', 'IS0': 'flags/it.png', 'DL': 'flags/de.png',
                                      '1A': ''}, out, pictures)
            self.assertEqual(n, 2)
            self.assertEqual({p.name: p.read_bytes() for p in out.iterdir()},
                             {'it.png': b'it.png', 'de.png': b'de.png'})


class SeedFlagTest(unittest.TestCase):
    def test_countries(self):
        flag = {r['Country']: r['Flag'] for r in read_seed('Country')}
        self.assertEqual(flag['I'], 'flags/it.png')
        self.assertEqual(flag['IS0'], 'flags/it.png')
        self.assertEqual(flag['DL'], 'flags/de.png')
        self.assertEqual(flag['KL'], 'flags/us.png')
        self.assertEqual(flag['G'], 'flags/england.png')
        self.assertEqual(flag['GI'], 'flags/gb.png')
        self.assertEqual(flag['F'], 'flags/fr.png')
        self.assertEqual(flag['TK'], 'flags/fr.png')
        self.assertEqual(flag['HV'], 'flags/va.png')
        self.assertEqual(flag['1A'], '')
        self.assertEqual(flag['4U1I'], '')

    def test_pictures_shipped_are_the_ones_named(self):
        named = {r['Flag'] for r in read_seed('Country') if r['Flag']}
        shipped = {f'flags/{p.name}' for p in FLAGS.iterdir()}
        self.assertEqual(named, shipped)
        for p in FLAGS.iterdir():
            raw = p.read_bytes()
            self.assertEqual(raw[:8], b'\x89PNG\r\n\x1a\n', p.name)
            # IHDR: mostly 16 x 11; Switzerland is square, Nepal narrower
            width, height = int.from_bytes(raw[16:20], 'big'), int.from_bytes(raw[20:24], 'big')
            self.assertTrue(9 <= width <= 16 and 11 <= height <= 12, (p.name, width, height))


class SeedPrefissiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = read_seed('Prefissi')
        cls.countries = {r['Country']: r['Descrizione'] for r in read_seed('Country')}

    def test_rows_are_valid(self):
        for r in self.rows:
            self.assertIn(r['Country'], self.countries, r)
            self.assertIn(r['Continente'], {'EU', 'AS', 'AF', 'NA', 'SA', 'OC', 'AN'}, r)
            self.assertTrue(1 <= int(r['Zona CQ']) <= 40 and 1 <= int(r['Zona ITU']) <= 90, r)
            # every key is one a call can produce
            self.assertEqual(call_prefix(r['Prefisso'] + 'AB'), r['Prefisso'], r)
            self.assertLessEqual(len(r['Prefisso']), 5, r)

    def test_real_calls(self):
        cases = [
            ('IK2ABC', 'Italy', 15, 28, 'EU'),
            ('IZ5XYZ', 'Italy', 15, 28, 'EU'),
            ('IS0XYZ', 'Sardinia', 15, 28, 'EU'),
            ('IM0ABC', 'Sardinia', 15, 28, 'EU'),
            ('IT9ABC', 'Italy', 15, 28, 'EU'),
            ('K1ABC', 'United States', 5, 8, 'NA'),
            ('W6ABC', 'United States', 3, 6, 'NA'),
            ('KH6ABC', 'Hawaii', 31, 61, 'OC'),
            ('JA1ABC', 'Japan', 25, 45, 'AS'),
            ('VK2ABC', 'Australia', 30, 59, 'OC'),
            ('4X4ABC', 'Israel', 20, 39, 'AS'),
            ('9A2AA', 'Croatia', 15, 28, 'EU'),
            ('DL1ABC', 'Fed. Rep. of Germany', 14, 28, 'EU'),
            ('G4ABC', 'England', 14, 27, 'EU'),
            ('M0ABC', 'England', 14, 27, 'EU'),
            ('GM4ABC', 'Scotland', 14, 27, 'EU'),
            ('EA8AB', 'Canary Islands', 33, 36, 'AF'),
            ('A61AB', 'United Arab Emirates', 21, 39, 'AS'),
            ('UA3ABC', 'European Russia', 16, 29, 'EU'),
            ('UA0ABC', 'Asiatic Russia', 18, 32, 'AS'),  # UA0A(18)[32]
            ('VE3ABC', 'Canada', 4, 4, 'NA'),
            # two-digit groups of special-event calls
            ('R38AC', 'European Russia', 16, 29, 'EU'),
            ('4X75A', 'Israel', 20, 39, 'AS'),
            ('4Z75KD', 'Israel', 20, 39, 'AS'),
            ('DL50DAH', 'Fed. Rep. of Germany', 14, 28, 'EU'),
            ('TM69R', 'France', 14, 27, 'EU'),
            ('W60ABC', 'United States', 3, 6, 'NA'),
            # most of the key's calls are in ITU zone 43
            ('BG8AMG', 'China', 24, 43, 'AS'),
        ]
        for call, name, cq, itu, cont in cases:
            r = find_prefisso(self.rows, call)
            self.assertIsNotNone(r, call)
            self.assertEqual((self.countries[r['Country']], int(r['Zona CQ']),
                              int(r['Zona ITU']), r['Continente']),
                             (name, cq, itu, cont), call)

    def test_master_scp_calls_resolve_as_cty_dat_says(self):
        import measure_prefixes
        if not (measure_prefixes.CTY_DAT.exists() and measure_prefixes.MASTER_SCP.exists()):
            self.skipTest('hamradio-files not installed')
        prefixes, exact = measure_prefixes.read_cty_dat()
        calls = measure_prefixes.read_calls(measure_prefixes.MASTER_SCP)
        country, full, _, _ = measure_prefixes.measure(
            calls, prefixes, exact, measure_prefixes.read_prefissi(SEED / 'Prefissi.csv'))
        self.assertGreater(len(calls), 50000)
        self.assertGreaterEqual(country / len(calls), 0.995)
        self.assertGreaterEqual(full / len(calls), 0.97)

    def test_calls_without_prefix(self):
        for call in ['IK', 'IK2', 'QQ1ABC']:
            self.assertIsNone(find_prefisso(self.rows, call), call)


class SeedSmallTablesTest(unittest.TestCase):
    def test_provincie(self):
        rows = read_seed('Provincie')
        countries = {r['Country'] for r in read_seed('Country')}
        by_country = collections.defaultdict(dict)
        for r in rows:
            self.assertIn(r['Country'], countries)
            self.assertRegex(r['Provincia'], r'^[A-Z]{2}$')
            by_country[r['Country']][r['Provincia']] = r['Descrizione']
        self.assertEqual(set(by_country), {'I', 'IS0'})
        self.assertEqual(by_country['I']['MI'], 'Milano')
        self.assertEqual(by_country['I']['RM'], 'Roma')
        self.assertEqual(by_country['I']['AO'], 'Aosta')
        self.assertEqual(set(by_country['IS0']), {'CA', 'NU', 'OR', 'SS', 'SU'})
        self.assertLessEqual(set(by_country['IS0']), set(by_country['I']))
        self.assertGreater(len(by_country['I']), 100)

    def test_lists_and_bands(self):
        modi = read_seed('Modi')
        self.assertEqual([int(r['Codice']) for r in modi], list(range(1, len(modi) + 1)))
        prop = read_seed('Propagazione')
        self.assertEqual([int(r['Codice']) for r in prop], list(range(1, len(prop) + 1)))
        self.assertLessEqual({'E sporadico', 'F2', 'Meteor Scatter', 'TEP'},
                             {r['Propagazione'] for r in prop})
        modes = {r['Modo'] for r in modi}
        last = 0
        for r in read_seed('UserRTX'):
            khz = float(r['Frequenza']) * 1000
            self.assertTrue(float(r['FrequenzaI']) <= khz <= float(r['FrequenzaF']), r)
            self.assertGreater(float(r['FrequenzaI']), last, r)  # ordered, no overlap
            last = float(r['FrequenzaF'])
            self.assertIn(r['Modo'], modes)
            self.assertEqual(r['AnnunceDX'], '0')
        users = read_seed('User')
        self.assertEqual(len(users), 1)
        self.assertEqual((users[0]['TNCBaud'], users[0]['TNCPort'], users[0]['Call']),
                         ('9600', 'COM1', ''))


if __name__ == '__main__':
    unittest.main()
