set terminal pngcairo size 900,600 font 'DejaVu Sans,11'
set encoding utf8
set output 'convergence.png'
set title 'covsolve on rail507x5: the best cover and the lower bound during the search (time limit)'
set ylabel "cost (in the instance's cost units)"
set datafile missing '-'
set xrange [0:10.521]
set xlabel 'time since the search started (s)'
set format x '%g'
set yrange [717:1041]
set grid
set key below box
set bmargin 7
plot 'convergence.dat' using ($1 < 0.395 ? 0.395 : $1):2 with steps linewidth 2 title 'best cover found (cost)', \
     'convergence.dat' using ($1 < 0.395 ? 0.395 : $1):3 with steps linewidth 2 title 'lower bound'
