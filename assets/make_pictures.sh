#!/usr/bin/env bash
# Draws the two pictures of the connector view with ImageMagick: the adapter board and
# its 10-pin connector (two rows of five, pin 1 square, odd pins on the left so they sit
# beside the odd-pin labels). The rows are 17 pixels apart to line up with the labels.
# Run it again after a change and check the pictures in.
set -euo pipefail
cd "$(dirname "$0")"

row=17
height=$((5 * row + 1))

# Connector: a black shroud with gold pins.
args=(-size "44x${height}" xc:'#d8d8d8' -fill '#202020' -draw "roundrectangle 6,1 37,$((height - 2)) 3,3"
      -fill '#e0b030' -stroke '#806010')
for k in 0 1 2 3 4; do
    y=$((k * row + row / 2))
    if [[ $k -eq 0 ]]; then
        args+=(-draw "rectangle 11,$((y - 4)) 19,$((y + 4))")
    else
        args+=(-draw "circle 15,$y 15,$((y + 4))")
    fi
    args+=(-draw "circle 28,$y 28,$((y + 4))")
done
# The notch marks the side of pin 1.
args+=(-stroke none -fill '#d8d8d8' -draw "rectangle 4,$((height / 2 - 8)) 8,$((height / 2 + 8))")
convert "${args[@]}" -colors 16 -transparent "#d8d8d8" connector.gif

# Board: the adapter with its USB socket, the microcontroller, two LEDs and the header.
convert -size "120x${height}" xc:'#d8d8d8' \
    -fill '#1d7d3e' -stroke '#0f4f24' -draw "roundrectangle 2,6 117,$((height - 7)) 6,6" \
    -fill '#b8b8b8' -stroke '#707070' -draw "rectangle 0,$((height / 2 - 12)) 18,$((height / 2 + 12))" \
    -fill '#181818' -stroke '#000000' -draw "rectangle 40,$((height / 2 - 16)) 72,$((height / 2 + 16))" \
    -fill '#c0c0c0' -stroke none \
    -draw "rectangle 37,$((height / 2 - 12)) 39,$((height / 2 - 10))" \
    -draw "rectangle 37,$((height / 2 + 10)) 39,$((height / 2 + 12))" \
    -draw "rectangle 73,$((height / 2 - 12)) 75,$((height / 2 - 10))" \
    -draw "rectangle 73,$((height / 2 + 10)) 75,$((height / 2 + 12))" \
    -fill '#ff3030' -draw "circle 28,16 28,19" \
    -fill '#30ff30' -draw "circle 28,$((height - 17)) 28,$((height - 14))" \
    -fill '#202020' -draw "rectangle 96,12 112,$((height - 13))" \
    -fill '#e0b030' \
    -draw "rectangle 100,16 103,19" -draw "rectangle 105,16 108,19" \
    -draw "rectangle 100,$((height / 2 - 2)) 103,$((height / 2 + 1))" \
    -draw "rectangle 105,$((height / 2 - 2)) 108,$((height / 2 + 1))" \
    -draw "rectangle 100,$((height - 20)) 103,$((height - 17))" \
    -draw "rectangle 105,$((height - 20)) 108,$((height - 17))" \
    -colors 32 -transparent "#d8d8d8" board.gif
echo "board.gif and connector.gif written"
