-- A radio seen again too soon after it was updated, once.
--   $1 run, $2 seq, $3 time, $4 station, $5 slot, $6 slot_short, $7 device,
--   $8 adapter_vid_pid, $9 adapter_serial, $10 adapter_description,
--   $11 updated_attempt, $12 updated, $13 operator
INSERT INTO too_soon (run, seq, time, station, slot, slot_short, device, adapter_vid_pid,
                      adapter_serial, adapter_description, updated_attempt, updated, operator)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)
    ON CONFLICT DO NOTHING
