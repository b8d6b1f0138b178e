-- How far the database holds each file of a bench's logs, read at every new
-- connection: a database that went back in time holds less than the bench
-- shipped. `newest`: the file of its log marked last.
--   $1 bench
SELECT log, head, shipped_to, lines,
       row_number() OVER (PARTITION BY log ORDER BY changed DESC, shipped_to DESC) = 1 AS newest
  FROM ship_marks
 WHERE bench = $1
