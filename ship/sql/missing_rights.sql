-- The rights ship's role lacks on the tables it writes: INSERT on each, and
-- SELECT and UPDATE too on those whose rows a later record completes (an
-- upsert reads the row it updates). A table not there yet is no lack.
SELECT t.name AS relation, r.name AS privilege
  FROM (VALUES ('attempts'), ('runs'), ('stations'), ('refused_radios'), ('too_soon'), ('unshipped_lines'),
               ('ship_marks'))
       AS t (name)
 CROSS JOIN (VALUES ('INSERT'), ('SELECT'), ('UPDATE')) AS r (name)
 WHERE (r.name = 'INSERT' OR t.name IN ('attempts', 'runs', 'stations', 'ship_marks'))
   AND to_regclass(t.name) IS NOT NULL
   AND NOT has_table_privilege(t.name, r.name)
 ORDER BY t.name, r.name
