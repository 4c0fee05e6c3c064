#!/usr/bin/env bash
# Checks that pixq answers every question the whole-program tests ask of a screenshot exactly as the
# ImageMagick commands it replaced did: over the PNG files given (screenshots a test run left), many
# random regions and every condition, colour and level the tests use, and over made pictures that
# hold every value at the conditions' edges. Prints each case that differs and a count at the end;
# exits 1 when any differed. Run by hand (it takes long: ImageMagick is what is slow):
#   tests/e2e/pixqcheck.sh PIXQ [CASES_PER_FILE] FILE.png...
# JOBS (default 3) cases run side by side; SEED makes the random regions repeatable.
set -uo pipefail
# (each asked for its version: another program can go by the same name)
for tool in convert compare identify; do
	"$tool" -version 2>/dev/null | grep -q ImageMagick ||
		{ echo "pixqcheck needs ImageMagick's $tool (tools/install-deps.sh installs it)"; exit 2; }
done
PIXQ=$(readlink -f "$1"); shift
PER_FILE=${1:-12}; shift
JOBS=${JOBS:-3}
RANDOM=${SEED:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PIXQ work

# The conditions the tests ask about (pixels, brass, centroid and the scripts' own)
CONDITIONS=(
	"r>0.8 && g>0.6 && b<0.55" "(r-b)>0.15" "r>0.4 && r<0.68 && g>0.28 && g<0.5 && b<0.2 && r>g+0.08"
	"r>0.55 && r>b+0.2" "r>0.7 && g>0.55 && b<0.55" "r>0.7 && g>0.7 && b>0.7" "r>0.75 && g<0.4 && b<0.35"
	"g>0.6 && r<0.3 && b<0.3" "r>0.6 && g<0.3 && b<0.3" "r>0.7 && g>0.5 && b<0.5" "r>0.55 && g<0.2 && b<0.2"
	"r > b + 0.12 && g > b" "r<0.35 && g>0.5 && b>0.4 && g>r+0.25" "g>0.7&&r<0.5&&b<0.5"
	"(r>0.9 && g>0.2 && g<0.4 && b<0.25) || (r>0.9 && g>0.9 && b<0.2)"
	"r>0.62 && r<0.9 && g>0.42 && g<0.66 && b<0.3 && r>g+0.12"
)
COLOURS=("#1d2e40" "#2b4560" "#5aa05a" "#96aac8" "#c8902f" "#e8eef4" "#f0be46" "#f2c46b" "#fff4d8" "#5f84a8" "#141e2a"
	"#0b1118" "#3d5670")
LEVELS=(75% 85% 50% 8% 3% 10%)
SHARES=(10% 7% 33% 50%)
CHANNELS=(r g b)

# One case a line: the question and its arguments, tab-separated
cases="$work/cases"
: > "$cases"
add() { local IFS=$'\t'; echo "$*" >> "$cases"; }
pick() { local -n list=$1; echo "${list[RANDOM % ${#list[@]}]}"; }
# A random region of a W x H picture: mostly inside, some the whole picture, some past its edges
region() {
	local w=$1 h=$2 kind=$((RANDOM % 8))
	case $kind in
		0) echo "$w $h 0 0" ;;
		1) echo "100000 100000 0 0" ;;
		2) echo "$((RANDOM % 60 + 1)) $((RANDOM % 60 + 1)) $((w - RANDOM % 30 - 1)) $((h - RANDOM % 30 - 1))" ;;
		*) local rw=$((RANDOM % w + 1)) rh=$((RANDOM % h + 1))
			echo "$rw $rh $((RANDOM % (w - rw + 1))) $((RANDOM % (h - rh + 1)))" ;;
	esac
}

# Pictures with every value where the conditions, levels and colours change their answers: the red
# and green planes at each of a few blues, and so on; cubes of colours round each colour the tests
# look for and round white; every grey
made="$work/made"
mkdir -p "$made"
python3 - "$made" "${COLOURS[@]}" <<'EOF'
import sys, struct, zlib
folder = sys.argv[1]
def write(name, width, height, pixels):
    rows = b"".join(b"\0" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(f"{folder}/{name}.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
for third in (0, 51, 102, 128, 141, 153, 204, 255):
    for name, order in (("rg", (0, 1, 2)), ("rb", (0, 2, 1)), ("gb", (2, 0, 1))):
        pixels = bytearray()
        for a in range(256):
            for b in range(256):
                values = (a, b, third)
                pixels += bytes(values[i] for i in order)
        write(f"plane-{name}-{third}", 256, 256, pixels)
for i, colour in enumerate(sys.argv[2:] + ["#ffffff", "#f8f8f8"]):
    c = [int(colour[k:k + 2], 16) for k in (1, 3, 5)]
    pixels = bytearray()
    for dr in range(-16, 17):
        for dg in range(-16, 17):
            for db in range(-16, 17):
                pixels += bytes(max(0, min(255, v + d)) for v, d in zip(c, (dr, dg, db)))
    write(f"cube-{i}", 33 * 33, 33, pixels)
pixels = bytearray()
for v in range(256):
    pixels += bytes((v, v, v))
write("greys", 256, 1, pixels)
EOF

# The screenshots must be 8-bit RGB or palette pictures without alpha, as the tests' are
files=()
for file in "$@"; do
	case "$(file -b "$file")" in
		*RGBA*|*alpha*|*16-bit*) ;;
		*) files+=("$(readlink -f "$file")") ;;
	esac
done
# Every made picture with every condition, colour and level over the whole of it
for file in "$made"/*.png; do
	for condition in "${CONDITIONS[@]}"; do
		add count "$file" 100000 100000 0 0 "$condition"
		add centroid "$file" 100000 100000 0 0 "$condition"
		add span "$file" 100000 100000 20 0 "$condition"
	done
	for condition in "${CONDITIONS[@]}"; do add components "$file" 100000 100000 0 0 "$condition" closed; done
	for colour in "${COLOURS[@]}"; do
		add coloured "$file" 100000 100000 0 0 "$colour"
		add colourspan "$file" 100000 100000 0 0 "$colour"
	done
	for level in "${LEVELS[@]}"; do add bright "$file" 100000 100000 0 0 "$level"; done
	add level "$file" 100000 100000 0 0
done
# Differences of every kind: each plane against the one with the next blue, and each cube against
# the next (pictures of one size)
planes=("$made"/plane-rg-*.png)
for i in $(seq 0 $((${#planes[@]} - 2))); do
	for level in "${LEVELS[@]}"; do add changed "${planes[i]}" "${planes[i + 1]}" 100000 100000 0 0 "$level"; done
	add moved "${planes[i]}" "${planes[i + 1]}" 100000 100000 0 0 8%
	add differ "${planes[i]}" 256 256 0 0 "${planes[i + 1]}" 0 0 10%
	add changedscaled "${planes[i]}" "${planes[i + 1]}" 256 256 0 0 10% 8%
	add components "${planes[i]}" 256 256 0 0 "$(pick CONDITIONS)" unless "${planes[i + 1]}"
done
cubes=("$made"/cube-*.png)
for i in $(seq 0 $((${#cubes[@]} - 2))); do
	add changed "${cubes[i]}" "${cubes[i + 1]}" 100000 100000 0 0 8%
	add differ "${cubes[i]}" 1089 33 0 0 "${cubes[i + 1]}" 0 0 10%
	add changedscaled "${cubes[i]}" "${cubes[i + 1]}" 1089 33 0 0 7% 3%
done
for x in $(seq 0 255); do add rgb "$made/greys.png" "$x" 0; done
add pixels "$made/greys.png" 256 1 0 0
# Fields of one colour: every pixel of a region of any size is the colour (a rounding of the mean
# must not lose one)
for colour in "${COLOURS[@]}"; do
	convert -size 948x533 "xc:$colour" "$made/solid-${colour#\#}.png"
	for _ in $(seq 12); do add coloured "$made/solid-${colour#\#}.png" $(region 948 533) "$colour"; done
done

# The screenshots: random questions about random regions
declare -A sizes
for file in "${files[@]}"; do sizes[$file]=$(identify -format "%w %h" "$file"); done
for file in "${files[@]}"; do
	read -r w h <<< "${sizes[$file]}"
	# a second picture of the same size to compare with
	other=""
	for _ in $(seq 40); do
		f=${files[RANDOM % ${#files[@]}]}
		[ "$f" != "$file" ] && [ "${sizes[$f]}" = "$w $h" ] && { other=$f; break; }
	done
	for _ in $(seq "$PER_FILE"); do
		case $((RANDOM % 15)) in
			0) add rgb "$file" $((RANDOM % (w + 4) - 2)) $((RANDOM % (h + 4) - 2)) ;;
			1) add channel "$file" $((RANDOM % w)) $((RANDOM % h)) "$(pick CHANNELS)" ;;
			2|3) add count "$file" $(region "$w" "$h") "$(pick CONDITIONS)" ;;
			4) if [ $((RANDOM % 2)) -eq 0 ]; then add centroid "$file" $(region "$w" "$h") "$(pick CONDITIONS)"
				else add span "$file" $(region "$w" "$h") "$(pick CONDITIONS)"; fi ;;
			5) # a colour of the picture itself, as often as one the tests look for
				if [ $((RANDOM % 2)) -eq 0 ]; then colour=$(pick COLOURS)
				else colour=$(convert "$file" -crop "1x1+$((RANDOM % w))+$((RANDOM % h))" -depth 8 -format "#%[hex:u.p{0,0}]" info: | cut -c1-7); fi
				add coloured "$file" $(region "$w" "$h") "$colour" ;;
			6) add bright "$file" $(region "$w" "$h") "$(pick LEVELS)" ;;
			7) add level "$file" $(region "$w" "$h") ;;
			8) [ -n "$other" ] && add changed "$file" "$other" $(region "$w" "$h") "$(pick LEVELS)" ;;
			9) [ -n "$other" ] && add moved "$file" "$other" $(region "$w" "$h") 8% ;;
			10) [ -n "$other" ] && [ "$w" -gt 32 ] && [ "$h" -gt 32 ] && add differ "$file" 32 32 $((RANDOM % (w - 32))) $((RANDOM % (h - 32))) "$other" \
				$((RANDOM % (w - 32))) $((RANDOM % (h - 32))) 10% ;;
			11) case $((RANDOM % 3)) in
					0) add components "$file" $(region "$w" "$h") "$(pick CONDITIONS)" ;;
					1) add components "$file" $(region "$w" "$h") "$(pick CONDITIONS)" closed ;;
					2) [ -n "$other" ] && add components "$file" $(region "$w" "$h") "$(pick CONDITIONS)" unless "$other" ;;
				esac ;;
			12) add colourspan "$file" $(region "$w" "$h") "$(pick COLOURS)" ;;
			13) add pixels "$file" $((RANDOM % 300 + 1)) $((RANDOM % 3 + 1)) $((RANDOM % w)) $((RANDOM % h)) ;;
			14) [ -n "$other" ] && add changedscaled "$file" "$other" $(region "$w" "$h") "$(pick SHARES)" "$(pick LEVELS)" ;;
		esac
	done
done

# The old answer (the ImageMagick commands as the tests ran them) and the new one for a case
run_case() {
	local IFS=$'\t'
	# shellcheck disable=SC2206
	local a=($1) old new
	case ${a[0]} in
		rgb) old=$(convert "${a[1]}" -format "%[fx:int(255*p{${a[2]},${a[3]}}.r)] %[fx:int(255*p{${a[2]},${a[3]}}.g)] %[fx:int(255*p{${a[2]},${a[3]}}.b)]" info:) ;;
		channel) old=$(convert "${a[1]}" -format "%[fx:int(255*p{${a[2]},${a[3]}}.${a[4]})]" info:) ;;
		count) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -fx "(${a[6]}) ? 1 : 0" \
			-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:) ;;
		centroid) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -fx "(${a[6]}) ? 1 : 0" -colorspace gray -threshold 50% txt:- |
			awk -v ox="${a[4]}" -v oy="${a[5]}" -F'[,: ]+' '/^[0-9]/ && /#FFFFFF|white/ { n++; sx += $1; sy += $2 }
				END { if(n) printf "%.1f %.1f %d\n", ox + sx / n, oy + sy / n, n; else print "0 0 0" }') ;;
		span) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -fx "(${a[6]}) ? 1 : 0" -colorspace gray -threshold 50% txt:- |
			awk -v ox="${a[4]}" -v oy="${a[5]}" -F'[,: ]+' '/^[0-9]/ && /#FFFFFF|white/ { if(!n++) { x0 = x1 = $1; y0 = y1 = $2 }
				if($1 < x0) x0 = $1; if($1 > x1) x1 = $1; if($2 < y0) y0 = $2; if($2 > y1) y1 = $2 }
				END { printf "%d %d %d %d\n", x0 + ox, y0 + oy, x1 + ox, y1 + oy }') ;;
		coloured) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -fuzz 3% -fill white -opaque "${a[6]}" -fill black +opaque white \
			-format "%[fx:int(mean*w*h)]" info:) ;;
		bright) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -colorspace gray -threshold "${a[6]}" \
			-format "%[fx:int(mean*w*h+0.5)]" info:) ;;
		level) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -colorspace gray -format "%[fx:int(255*mean)]" info:) ;;
		changed) old=$(convert "${a[1]}" "${a[2]}" -compose difference -composite \
			-crop "${a[3]}x${a[4]}+${a[5]}+${a[6]}" +repage -colorspace gray -threshold "${a[7]}" -format "%[fx:int(mean*w*h+0.5)]" info:) ;;
		moved) old=$(convert "${a[1]}" "${a[2]}" -compose difference -composite \
			-crop "${a[3]}x${a[4]}+${a[5]}+${a[6]}" +repage -colorspace gray -threshold "${a[7]}" -format "%[fx:int(mean*w*h+0.5)] %[fx:w*h]" info:) ;;
		differ) convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage "$work/slot$$.png"
			convert "${a[6]}" -crop "${a[2]}x${a[3]}+${a[7]}+${a[8]}" +repage "$work/empty$$.png"
			old=$(compare -metric AE -fuzz "${a[9]}" "$work/slot$$.png" "$work/empty$$.png" null: 2>&1 | cut -d' ' -f1) ;;
		components)
			local crop="${a[2]}x${a[3]}+${a[4]}+${a[5]}" close=()
			[ "${a[7]:-}" = closed ] && close=(-morphology Close Square:1)
			if [ "${a[7]:-}" = unless ]; then
				old=$(convert \( "${a[1]}" -fx "${a[6]}" \) \( "${a[8]}" -fx "${a[6]}" -negate \) -compose multiply -composite -crop "$crop" +repage \
					-threshold 50% -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
					awk '$NF ~ /255,255,255|gray\(255\)/ { split($2, b, /[x+]/); print b[1], b[2], b[3], b[4], $4 }')
			else
				old=$(convert "${a[1]}" -crop "$crop" +repage -fx "(${a[6]}) ? 1 : 0" -threshold 50% "${close[@]}" \
					-define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
					awk '$NF ~ /255,255,255|gray\(255\)/ { split($2, b, /[x+]/); print b[1], b[2], b[3], b[4], $4 }')
			fi ;;
		colourspan) # trimmed inside a black border, so that the corner trimmed against is black
			old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -fuzz 3% -fill white -opaque "${a[6]}" -fill black +opaque white \
				-bordercolor black -border 1 -trim -format "%X %Y %w %h" info: 2>/dev/null |
				awk '$1 != "-1" { x = $1 - 1; y = $2 - 1; print x, y, x + $3 - 1, y + $4 - 1 }') ;;
		pixels) old=$(convert "${a[1]}" -crop "${a[2]}x${a[3]}+${a[4]}+${a[5]}" +repage -depth 8 txt:- |
			awk -F'[,:() ]+' -v ox="${a[4]}" -v oy="${a[5]}" 'NR > 1 { print $1 + ox, $2 + oy, $3, $4, $5 }') ;;
		changedscaled) old=$(convert \( "${a[1]}" -crop "${a[3]}x${a[4]}+${a[5]}+${a[6]}" +repage -scale "${a[7]}" \) \
			\( "${a[2]}" -crop "${a[3]}x${a[4]}+${a[5]}+${a[6]}" +repage -scale "${a[7]}" \) \
			-compose difference -composite -colorspace gray -threshold "${a[8]}" -format "%[fx:int(mean*w*h+0.5)]" info:) ;;
	esac
	if [ "${a[0]}" = span ]; then
		# as chart.sh lays the span out in the window
		local x0 y0 x1 y1
		IFS=" " read -r x0 y0 x1 y1 <<< "$("$PIXQ" "${a[@]}" 2>&1)"
		new="$((${x0:-0} + a[4])) $((${y0:-0} + a[5])) $((${x1:-0} + a[4])) $((${y1:-0} + a[5]))"
	else
		new=$("$PIXQ" "${a[@]}" 2>&1)
	fi
	if [ "$old" = "$new" ]; then echo "same"; else printf 'DIFFERS\t%s\told=%s\tnew=%s\n' "$1" "$old" "$new"; fi
}
export -f run_case
total=$(wc -l < "$cases")
echo "$total cases over ${#files[@]} screenshots and $(ls "$made" | wc -l) made pictures; $JOBS at a time"
tr '\n' '\0' < "$cases" | xargs -0 -P "$JOBS" -I{} bash -c 'run_case "$1"' _ {} > "$work/results"
grep '^DIFFERS' "$work/results"
differing=$(grep -c '^DIFFERS' "$work/results")
same=$(grep -c '^same$' "$work/results")
echo "$((same + differing)) of $total cases compared: $same the same, $differing differing"
for kind in rgb channel count centroid span coloured bright level changed moved differ components colourspan pixels changedscaled; do
	printf '  %-9s %6d\n' "$kind" "$(grep -c "^$kind	" "$cases")"
done
[ "$differing" -eq 0 ] && [ "$((same + differing))" -eq "$total" ]
