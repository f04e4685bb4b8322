set terminal pngcairo size 900,600 font 'DejaVu Sans,11'
set encoding utf8
set output 'profile.png'
set title 'Performance profile: 2 instances, time limit 600 s per instance and solver'
set xlabel "τ: time as a multiple of the fastest solver's time on the instance (log scale)"
set ylabel 'instances solved within τ (%)'
set logscale x
set xrange [1:2]
set xtics (1, 2)
set yrange [0:105]
set ytics 0,20,100
set format x '%g'
set grid xtics ytics mxtics
set key below box
set bmargin 7
plot 'profile.dat' index 0 with steps linewidth 4 dashtype 1 title "covsolve", \
     'profile.dat' index 1 with steps linewidth 2 dashtype 2 title "CBC 2.10.8"
