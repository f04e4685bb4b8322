set terminal pngcairo size 900,600 font 'DejaVu Sans,11'
set encoding utf8
set output 'convergence.png'
set title 'covsolve on scpnrh1: the best cover and the lower bound during the search (time limit)'
set ylabel "cost (in the instance's cost units)"
set datafile missing '-'
set logscale x
set xrange [0.016:720.001]
set xtics (0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500)
set xlabel 'time since the search started (s, log scale)'
set format x '%g'
set yrange [37:75.25]
set grid
set key below box
set bmargin 7
plot 'convergence.dat' using ($1 < 0.016 ? 0.016 : $1):2 with steps linewidth 2 title 'best cover found (cost)', \
     'convergence.dat' using ($1 < 0.016 ? 0.016 : $1):3 with steps linewidth 2 title 'lower bound'
