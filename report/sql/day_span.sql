-- The first and the last time of every attempt and refused radio there is, in
-- milliseconds (from the indexes on those times, without a scan), and how
-- many processes the server gives one statement.
SELECT floor(extract(epoch FROM least((SELECT min(started) FROM attempts),
                                      (SELECT min(time) FROM refused_radios))) * 1000)::bigint
           AS first_ms,
       ceil(extract(epoch FROM greatest((SELECT max(started) FROM attempts),
                                        (SELECT max(time) FROM refused_radios))) * 1000)::bigint
           AS last_ms,
       current_setting('max_parallel_workers_per_gather')::integer AS workers
