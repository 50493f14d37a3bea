#!/bin/sh
# Draws the sample book's pictures with ImageMagick. The results are kept in
# the source tree, so this only needs running after a change to a drawing.
set -eu
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
SANS=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
NIGHT='#101c33'
GOLD='#f2d98a'

# Pictures for the pages. Fixed seeds keep the star fields the same on every run.
convert -size 96x96 xc:"$NIGHT" -fill '#d9d4c5' -draw 'circle 48,48 48,10' \
  -fill '#b9b3a3' -draw 'circle 36,38 36,30' -draw 'circle 60,60 60,50' -draw 'circle 58,30 58,26' \
  -draw 'circle 40,66 40,61' -fill "$NIGHT" -draw 'circle 70,40 70,2' \
  -depth 8 -strip pages/pictures/moon.png
convert -size 240x60 xc:"$NIGHT" \
  -fill '#ffcc33' -draw 'circle -40,30 20,30' \
  -fill '#a8a29a' -draw 'circle 34,30 34,27' \
  -fill '#e8c37a' -draw 'circle 52,30 52,25' \
  -fill '#4f86c6' -draw 'circle 72,30 72,25' \
  -fill '#c1502e' -draw 'circle 90,30 90,26' \
  -fill '#d8a86b' -draw 'circle 130,30 130,14' \
  -fill '#e3cf9a' -draw 'circle 182,30 182,18' -stroke '#cdb98a' -strokewidth 2 -fill none -draw 'ellipse 182,30 26,5 0,360' \
  -stroke none -fill '#9fd3dc' -draw 'circle 216,30 216,22' \
  -fill '#4a6fd1' -draw 'circle 234,30 234,23' \
  -colors 32 -strip pages/pictures/planets.gif
convert -size 240x120 gradient:'#1c2f57'-'#05080f' \
  \( -size 240x120 -seed 7 xc:black +noise Random -channel G -threshold 99.3% -separate +channel \
     -morphology Dilate Disk:0.6 -blur 0x0.4 \) -compose Screen -composite \
  -fill '#f6e7b0' -draw 'circle 60,40 60,38' -draw 'circle 150,70 150,68' -draw 'circle 200,30 200,28' \
  -type TrueColor -quality 70 -strip pages/pictures/stars.jpg

# The splash picture and the logo: 256-colour Windows bitmaps.
convert -size 320x160 gradient:'#1c2f57'-'#05080f' \
  \( -size 320x160 -seed 11 xc:black +noise Random -channel G -threshold 99.5% -separate +channel \) \
  -compose Screen -composite \
  -font "$FONT" -pointsize 30 -fill "$GOLD" -gravity center -annotate +0-10 'The Night Sky' \
  -font "$SANS" -pointsize 13 -fill '#c8d3e8' -annotate +0+24 'a small guide for the naked eye' \
  -type Palette -colors 64 -compress None BMP3:splash.bmp
convert -size 200x48 xc:'#182848' \
  \( -size 200x48 -seed 3 xc:black +noise Random -channel G -threshold 99.2% -separate +channel \) \
  -compose Screen -composite \
  -fill "$GOLD" -draw 'circle 22,24 22,10' -fill '#182848' -draw 'circle 29,20 29,7' \
  -font "$FONT" -pointsize 18 -fill "$GOLD" -annotate +44+31 'The Night Sky' \
  -type Palette -colors 64 -compress None BMP3:logo.bmp

# Toolbar glyphs, 24 by 24, 24-bit. The bottom-left pixel's colour (the
# magenta ground) is drawn transparent by the reader; shapes are drawn
# without anti-aliasing so no pinkish edge is left.
glyph() {
  convert -size 24x24 xc:'#ff00ff' +antialias -fill "$GOLD" -stroke "$GOLD" "$@" -type TrueColor BMP3:"glyphs/$name.bmp"
}
name=b1 glyph -stroke none -draw 'polygon 3,12 13,3 13,8 21,8 21,16 13,16 13,21'
name=b2 glyph -stroke none -draw 'polygon 21,12 11,3 11,8 3,8 3,16 11,16 11,21'
name=b3 glyph -fill none -strokewidth 3 -draw 'ellipse 12,13 8,8 -40,250' -stroke none -fill "$GOLD" -draw 'polygon 15,1 22,7 14,10'
name=b4 glyph -stroke none -draw 'polygon 12,2 22,11 19,11 19,21 14,21 14,15 10,15 10,21 5,21 5,11 2,11'
name=b5 glyph -stroke none -draw 'polygon 8,2 16,2 22,8 22,16 16,22 8,22 2,16 2,8' -fill '#101c33' -draw 'rectangle 7,10 17,13'
name=b6 glyph -fill none -strokewidth 3 -draw 'circle 10,10 10,4' -draw 'line 14,14 21,21'
name=b7 glyph -stroke none -draw 'rectangle 6,2 18,8' -draw 'rectangle 2,9 22,17' -draw 'rectangle 6,14 18,22' -fill '#101c33' -draw 'rectangle 8,16 16,20'
name=b8 glyph -stroke none -draw 'circle 12,12 12,1' -fill '#101c33' -draw 'rectangle 11,10 13,18' -draw 'rectangle 11,5 13,7'
name=b9 glyph -stroke none -draw 'rectangle 4,2 15,22' -fill '#101c33' -draw 'rectangle 6,4 13,22' -fill "$GOLD" -draw 'polygon 10,12 16,8 16,11 22,11 22,13 16,13 16,16'
