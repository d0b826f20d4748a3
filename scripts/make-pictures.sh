#!/usr/bin/env bash
# Draws the pictures of Resources/ with ImageMagick. The pictures are
# committed; this script only documents how they were made and remakes them.
# Masks: black shows the picture, white hides it.
set -euo pipefail
cd "$(dirname "$0")/../Resources"
C=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font2=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# Logo backdrop of the start and About windows, 581 x 158, and its mask.
$C -size 581x158 gradient:'#2b3f66'-'#0f1626' \
   -fill '#e8b33c' -draw "roundrectangle 28,30 110,108 10,10" \
   -fill '#0f1626' -draw "polygon 56,48 56,90 90,69" \
   -fill '#e8b33c' -draw "rectangle 28,136 553,138" \
   -font "$font" -pointsize 64 -fill white -annotate +132+96 'Corvantel' \
   -font "$font2" -pointsize 17 -fill '#c9d3e6' -annotate +136+124 'Cut movies into clips. Join clips into movies.' \
   -quality 95 toplogo.jpg
$C -size 581x158 xc:white -fill black -draw "roundrectangle 0,0 580,157 18,18" -quality 100 topmask.jpg

# Start marker: 6 x 7, a bracket opening to the right; its tip sits at the
# right edge, on the start time.
$C -size 6x7 xc:'#1f5fbf' end_point.png
$C -size 6x7 xc:white -fill black -draw "rectangle 3,0 5,6" -draw "rectangle 0,0 5,1" -draw "rectangle 0,5 5,6" \
   -draw "rectangle 0,0 1,6" -fill white -draw "rectangle 0,2 2,4" end_point_mask.png
# End marker: 6 x 7, the mirror image.
$C -size 6x7 xc:'#bf3a1f' start_point.png
$C end_point_mask.png -flop start_point_mask.png
# Inner cut marker: 5 x 7, a triangle pointing up at the bar.
$C -size 5x7 xc:'#333333' split_indicate.png
$C -size 5x7 xc:white -fill black -draw "polygon 2,0 4,4 0,4" -draw "rectangle 2,0 2,6" split_indicate_mask.png
# Position indicator: 7 x 18, a head above the bar and a needle through it.
$C -size 7x18 xc:'#d01818' pos_ind.png
$C -size 7x18 xc:white -fill black -draw "polygon 0,0 6,0 6,2 3,5 0,2" -draw "rectangle 3,0 3,17" pos_ind_mask.png
