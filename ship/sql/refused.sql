-- A radio not updated, once.
--   $1 run, $2 seq, $3 time, $4 station, $5 slot, $6 slot_short, $7 device,
--   $8 adapter_vid_pid, $9 adapter_serial, $10 adapter_description,
--   $11 outcome_code, $12 diagnosis, $13 diagnosis_code, $14 answer,
--   $15 operator
INSERT INTO refused_radios (run, seq, time, station, slot, slot_short, device, adapter_vid_pid,
                            adapter_serial, adapter_description, outcome_code, diagnosis,
                            diagnosis_code, answer, operator)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)
    ON CONFLICT DO NOTHING
