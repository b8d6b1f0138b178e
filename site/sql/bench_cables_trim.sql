-- The cables the bench ($1) no longer has: those from place $2 on.
DELETE FROM bench_cables WHERE station = $1 AND place >= $2
