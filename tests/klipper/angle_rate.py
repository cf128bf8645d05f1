#!/usr/bin/env python3
"""The fastest the angle stepper (stepper_y of CFG) turns in a Klipper run,
in degrees per second over every WINDOW consecutive steps, from the run's
MCU commands as klippy/parsedump.py decodes them (DUMP) with the MCU's data
dictionary (DICT, for its clock). A window of steps averages out the step
compression's own error (25 µs a step).

    angle_rate.py CFG DICT DUMP WINDOW
"""
import json
import re
import sys

cfg, dictionary, dump, window = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
frequency = float(json.load(open(dictionary))['config']['CLOCK_FREQ'])
section, settings = None, {}
for line in open(cfg):
    line = line.split('#')[0].strip()
    if line.startswith('['):
        section = line.strip('[]')
    elif ':' in line and section == 'stepper_y':
        key, value = line.split(':', 1)
        settings[key.strip()] = value.strip()
steps_per_unit = (float(settings.get('full_steps_per_rotation', 200)) * float(settings['microsteps']) /
                  float(settings['rotation_distance']))
pin = settings['step_pin'].lstrip('!^')

oid, clock, times = None, 0, []
for line in open(dump):
    if oid is None:
        match = re.match(r'config_stepper oid=(\d+) step_pin=(\S+)', line)
        if match and match.group(2) == pin:
            oid = match.group(1)
        continue
    if not line.startswith(('queue_step oid=' + oid + ' ', 'reset_step_clock oid=' + oid + ' ')):
        continue
    fields = dict(word.split('=') for word in line.split()[1:])
    if line.startswith('reset_step_clock'):
        # A 32-bit clock: the one nearest after the last step.
        clock += (int(fields['clock']) - clock) & 0xffffffff
        continue
    interval, add = int(fields['interval']), int(fields['add'])
    for _ in range(int(fields['count'])):
        clock += interval
        times.append(clock)
        interval += add
fastest = max((window / ((times[k] - times[k - window]) / frequency) / steps_per_unit
               for k in range(window, len(times))), default=0)
print('%.1f' % fastest)
