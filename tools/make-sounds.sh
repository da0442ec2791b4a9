#!/bin/bash
# Makes the spoken wave files of the cluster windows (letters, digits, "/",
# the pause between two calls, one announcement per band) with espeak-ng's
# Italian voice, into resources/. Run once; the files are committed.
#   apt-get install espeak-ng
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources"
command -v espeak-ng >/dev/null || { echo "espeak-ng is missing" >&2; exit 1; }

say() {  # file text
  espeak-ng -v it -s 160 -w "$out/$1" "$2"
}

letters=(A:a B:bi C:ci D:di E:e F:effe G:gi H:acca I:i J:"i lunga" K:cappa L:elle M:emme N:enne O:o
         P:pi Q:cu R:erre S:esse T:ti U:u V:vu W:"doppia vu" X:ics Y:ipsilon Z:zeta)
digits=(zero uno due tre quattro cinque sei sette otto nove)
for entry in "${letters[@]}"; do say "${entry%%:*}.wav" "${entry#*:}"; done
for i in "${!digits[@]}"; do say "$i.wav" "${digits[$i]}"; done
say stroke.wav barra

# Band files, named as the band: "20m.wav", "70cm.wav".
for b in 160 80 40 30 20 17 15 12 10 6 4 2; do say "${b}m.wav" "DX in $b metri"; done
for b in 70 23 13 9 6 3; do say "${b}cm.wav" "DX in $b centimetri"; done

# Silence before and after the voice goes, so that spelling runs briskly.
python3 - "$out" <<'PY'
import array, glob, os, sys, wave
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.wav"))):
    with wave.open(path) as r:
        params = r.getparams()
        samples = array.array("h", r.readframes(params.nframes))
    loud = [i for i, v in enumerate(samples) if abs(v) > 300]
    if not loud:
        continue
    margin = params.framerate // 40
    samples = samples[max(0, loud[0] - margin):loud[-1] + margin]
    with wave.open(path, "wb") as w:
        w.setparams(params)
        w.writeframes(samples.tobytes())
PY

# A third of a second of silence, in the format of the others.
python3 - "$out/pause.wav" "$out/A.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[2]) as ref:
    params = ref.getparams()
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(params.nchannels)
    w.setsampwidth(params.sampwidth)
    w.setframerate(params.framerate)
    w.writeframes(b"\0" * (params.framerate // 3) * params.sampwidth * params.nchannels)
PY
