#!/usr/bin/env bash
# sounds.sh SFX_DIR: synthesises the game's sound effects with sox and encodes the
# MP3 ones with lame. sox runs in repeatable mode (-R: fixed seeds for noise and
# dither) and lame writes no ID3 tag, so a second run gives the same bytes.
set -euo pipefail
out=${1:?usage: sounds.sh SFX_DIR}
for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "sounds.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rate=44100
s() { sox -R -q "$@"; }
# tone NAME LENGTH SYNTH-ARGS... : one mono voice
tone() { local name=$1 len=$2; shift 2; s -n -r $rate -c 1 -b 16 "$work/$name.wav" synth "$len" "$@"; }
# at NAME DELAY SOURCE : SOURCE delayed by DELAY seconds
at() { s "$work/$3.wav" "$work/$1.wav" pad "$2"; }
mixdown() { local dest=$1; shift; s -m "$@" -b 16 "$dest" norm -1; }
mp3() { lame --quiet --noreplaygain -m m -b 128 -q 2 "$1" "$2"; }

# menu click: a soft wooden tick
tone tick 0.07 sine 1400-700 fade q 0 0.07 0.06
s "$work/tick.wav" "$work/menu.wav" gain -3 highpass 300
mp3 "$work/menu.wav" "$out/menu_option.mp3"

# bet: two chips touching
tone chipa 0.09 pluck 1760 fade q 0 0.09 0.08
tone chipb 0.12 pluck 2349 fade q 0 0.12 0.1
at chipb2 0.05 chipb
mixdown "$work/bet.wav" "$work/chipa.wav" "$work/chipb2.wav"
mp3 "$work/bet.wav" "$out/bet.mp3"

# coin fall: bright metallic pings at falling intervals, each one softer
ping() {  # ping NAME BASE-HZ
  s -n -r $rate -c 1 -b 16 "$work/$1.wav" synth 0.35 sine "$2" sine "$(( $2 * 3 / 2 ))" sine "$(( $2 * 2 + 170 ))" \
    remix - fade q 0 0.35 0.33
}
pings=()
i=0
for ping_at in 0.00:3150 0.09:3520 0.17:2960 0.26:3380 0.33:3710 0.41:3050 0.50:3460 0.60:3240 0.72:3600 0.86:3130 1.02:3390 1.20:3560; do
  delay=${ping_at%%:*} freq=${ping_at##*:}
  ping "p$i" "$freq"
  s "$work/p$i.wav" "$work/q$i.wav" pad "$delay" gain "-$(( i * 1 ))"
  pings+=("$work/q$i.wav")
  i=$((i + 1))
done
mixdown "$out/coinso2.wav" "${pings[@]}"

# bonus: a rising major arpeggio with a shimmer on top
notes=(523.25 659.25 783.99 1046.5 1318.5)
parts=()
for n in "${!notes[@]}"; do
  tone "n$n" 0.7 pluck "${notes[$n]}" fade q 0 0.7 0.6
  at "m$n" "0.$(( n * 11 ))" "n$n"
  parts+=("$work/m$n.wav")
done
tone shimmer 0.9 sine 2093 sine 2637 remix - tremolo 12 60 fade q 0.2 0.9 0.6
at shimmer2 0.45 shimmer
s "$work/shimmer2.wav" "$work/shimmer3.wav" gain -12
mixdown "$work/bonus.wav" "${parts[@]}" "$work/shimmer3.wav"
s "$work/bonus.wav" "$work/bonus_r.wav" gain -3 reverb 30 norm -1
mp3 "$work/bonus_r.wav" "$out/bonus_hole.mp3"

# cash register: the drawer's rattle, then the bell
tone drawer 0.18 brownnoise band 1800 900 fade q 0.005 0.18 0.12
tone bell 1.1 sine 2093 sine 2637 sine 4186 remix - fade q 0 1.1 1.05
at bell2 0.14 bell
ping till 2800
at till2 0.30 till
mixdown "$out/cashreg.wav" "$work/drawer.wav" "$work/bell2.wav" "$work/till2.wav"

# spin: the reels' whirr for the 1.25 s spin and a little more, clicking as it turns
tone whirr 1.5 brownnoise band 500 300 tremolo 22 80 fade q 0.05 1.5 0.3
tone hum 1.5 sine 110-90 fade q 0.05 1.5 0.3
s "$work/hum.wav" "$work/hum2.wav" gain -14
s -m "$work/whirr.wav" "$work/hum2.wav" -b 16 "$out/spin2.wav" norm -6
