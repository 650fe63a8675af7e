#!/usr/bin/env bash
# dialog_screenshot.sh RIG_SCRIPT RIG_DIR REPORTER OUTDIR: shows dialog 101
# with a long path as its message, takes a screenshot of the X display as a
# user would see it, and checks that the message is painted in the area of
# its message control, on one line.
set -euo pipefail
rigScript=$1 rigDir=$2 reporter=$3 out=$4
mkdir -p "$out"
rm -f "$out/area.txt" "$out/done" "$out/screen.png"
eval "$("$rigScript" env "$rigDir" | sed 's/^/export /')"

# Wine's Z: drive is the Linux root.
windowsPath() { echo "Z:${1//\//\\}"; }
"$rigScript" run "$rigDir" "$reporter" dialog "$(windowsPath "$out/area.txt")" "$(windowsPath "$out/done")" &
reporterPid=$!
finish() { touch "$out/done"; }
trap finish EXIT

for _ in $(seq 200); do
    [ -s "$out/area.txt" ] && break
    sleep 0.05
done
[ -s "$out/area.txt" ] || { echo "dialog 101 did not appear"; exit 1; }
read -r area dialog <"$out/area.txt"
# Dark pixels of the message area: the painted text, and their bounding box.
# A slow (emulated) process paints a while after its dialog shows: the screen
# is taken again until the message is there and the same twice in a row.
box="" previous=""
for _ in $(seq 50); do
    import -display "$DISPLAY" -window root "$out/screen.png"
    convert "$out/screen.png" -crop "$area" +repage -colorspace gray -threshold 50% -negate "$out/message.png"
    box=$(convert "$out/message.png" -format '%@' info: 2>/dev/null || true)
    [ -n "$box" ] && [ "${box%%x*}" != 0 ] && [ "$box" = "$previous" ] && break
    previous=$box
    sleep 0.2
done
read -r textWidth textHeight textX textY <<<"$(echo "$box" | tr 'x+' '  ')"
touch "$out/done"
wait "$reporterPid" || { echo "the reporter failed: $?"; exit 1; }
read -r width height <<<"$(identify -format '%w %h' "$out/message.png")"
echo "message area $area of dialog $dialog: text box ${textWidth}x$textHeight+$textX+$textY"
# One line, vertically centred; a path too long for the area is shortened in
# the middle, so the text reaches from the left edge nearly to the right one.
awk -v tw="$textWidth" -v th="$textHeight" -v ty="$textY" -v w="$width" -v h="$height" 'BEGIN {
    centre = ty + th / 2
    exit !(th >= 5 && th <= h / 2 && centre > h / 3 && centre < 2 * h / 3 && tw >= w * 0.9)
}' || { echo "the message is not painted as one shortened line in the middle of its area"; exit 1; }
