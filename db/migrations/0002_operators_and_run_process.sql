-- Who ran the bench when a radio was refused or seen again too soon (the
-- records carry it as the attempts do), and the run's process start in clock
-- ticks after boot: with pid and boot_id it tells whether a run is still alive.
ALTER TABLE refused_radios ADD COLUMN operator text;
ALTER TABLE too_soon ADD COLUMN operator text;
ALTER TABLE runs ADD COLUMN process_started bigint;
