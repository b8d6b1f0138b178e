-- A bench as its shipper sees it now: $1 the station name, $2 the shipper's
-- version, $3 whether it sees the station running, $4 the station object's
-- properties (JSON), $5 the number of cables. Each write of what the bench
-- shows counts a revision; `heard` and `changed` are the server's clock.
INSERT INTO benches AS b (station, shipper_version, station_running, revision, state, cables, changed, heard)
VALUES ($1, $2, $3, 1, $4, $5, now(), now())
ON CONFLICT (station) DO UPDATE
   SET shipper_version = EXCLUDED.shipper_version,
       station_running = EXCLUDED.station_running,
       revision = b.revision + 1,
       state = EXCLUDED.state,
       cables = EXCLUDED.cables,
       changed = now(),
       heard = now()
