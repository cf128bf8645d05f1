#!/usr/bin/env python3
"""Seconds Klipper's own lookahead (toolhead.py's Move and LookAheadQueue,
loaded from KLIPPY) plans for a converted file on a printer with
max_velocity VELOCITY and square corner velocity 5, without the host's
batch-mode flushing: run on a file, Klipper's batch mode now and then lets
the step generation catch up with the lookahead ("runout"), stops the head
and waits a quarter of a second, which a printer fed in time never does.

    lookahead_time.py KLIPPY FILE VELOCITY
"""
import math
import re
import sys

klippy, path, velocity = sys.argv[1], sys.argv[2], float(sys.argv[3])
source = open(klippy + '/toolhead.py').read()
# The classes alone: the rest needs the printer's objects.
namespace = {'math': math}
exec(source[source.index('# Class to track each move request'):source.index('BUFFER_TIME_HIGH =')], namespace)
Move, LookAheadQueue = namespace['Move'], namespace['LookAheadQueue']


class Extruder:  # kinematics/extruder.py's corner limit
    def calc_junction(self, previous, move, index):
        step = move.axes_r[index] - previous.axes_r[index]
        return (1.0 / abs(step))**2 if step else move.max_cruise_v2


class Toolhead:
    max_velocity = velocity
    extra_axes = [Extruder()]

    def set_accel(self, accel):  # toolhead.py's _calc_junction_deviation
        self.max_accel = accel
        self.junction_deviation = 5.0**2 * (math.sqrt(2.) - 1.) / accel
        self.mcr_pseudo_accel = accel * 0.5


toolhead = Toolhead()
toolhead.set_accel(3000.)
queue = LookAheadQueue()
queue.set_flush_time(1.0)
seconds = 0.


def flush(lazy):
    global seconds
    for move in queue.flush(lazy=lazy):
        seconds += move.accel_t + move.cruise_t + move.decel_t


position, base = [0.] * 4, [0.] * 4
speed, relative, relative_e = 25., False, False
for line in open(path, errors='replace'):
    words = re.sub(r'\(.*?\)', '', line.split(';')[0]).split()
    if not words:
        continue
    command = words[0].upper()
    values = {}
    for word in words[1:]:
        try:
            values[word[0].upper()] = float(word[1:])
        except ValueError:
            pass
    if command == 'G90': relative = relative_e = False
    elif command == 'G91': relative = relative_e = True
    elif command == 'M82': relative_e = False
    elif command == 'M83': relative_e = True
    elif command == 'M204':
        if 'S' in values: toolhead.set_accel(values['S'])
        elif 'P' in values and 'T' in values: toolhead.set_accel(min(values['P'], values['T']))
    elif command == 'G92':
        for k, axis in enumerate('XYZE'):
            if axis in values: base[k] = position[k] - values[axis]
    elif command in ('G4', 'M400'):
        flush(False)
    elif command in ('G0', 'G1'):
        target = list(position)
        for k, axis in enumerate('XYZE'):
            if axis in values:
                step = relative_e if axis == 'E' else relative
                target[k] = position[k] + values[axis] if step else values[axis] + base[k]
        if 'F' in values and values['F'] > 0: speed = values['F'] / 60.
        move = Move(toolhead, position, target, speed)
        position = target
        if move.move_d and queue.add_move(move):
            flush(True)
flush(False)
print('%.6f' % seconds)
