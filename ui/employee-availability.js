'use strict';

// An employee's working hours, breaks, time off and gap between bookings, as
// the booking rules read them. Times are minutes of the day on the booking's
// date, the measure the core uses for the same checks.

// Minutes since midnight of an "HH:MM" text (hour 00 to 23, minute 00 to
// 59); not-a-number for anything else. Read character by character: the
// slot search asks this for every start it tries.
function availabilityMinutes(time) {
  if (typeof time !== 'string' || time.length !== 5 || time[2] !== ':') return NaN;
  const [h1, h2, m1, m2] = [0, 1, 3, 4].map((at) => time.charCodeAt(at) - 48);
  if (h1 < 0 || h1 > 2 || h2 < 0 || h2 > 9 || m1 < 0 || m1 > 5 || m2 < 0 || m2 > 9) return NaN;
  const hours = h1 * 10 + h2;
  return hours <= 23 ? hours * 60 + m1 * 10 + m2 : NaN;
}

const { employeeScheduleError, employeeAvailabilityError, employeeBookingChanged } = (() => {
  const INACTIVE = new Set(['Cancelled', 'No-show']);
  const MAX_GAP = 120;
  const UNNAMED = 'This employee';
  const BAD_WEEK = 'Set seven working days and a booking gap between 0 and 120 minutes.';
  const BAD_DAY = 'Each working day needs a start time before its finish time.';
  const BAD_BREAK = 'Each break must start and end inside the working hours.';
  const BAD_TIME_OFF_DATES = 'Time off needs a valid start and end date.';
  const BAD_TIME_OFF_TIMES = 'Time off must finish after it starts, or leave both times empty for full days.';
  const NO_EMPLOYEE = 'Choose an existing employee.';

  const validTime = (value) => !Number.isNaN(availabilityMinutes(value));
  const given = (value) => value !== undefined && value !== null && value !== '';
  const ownHours = (availability) => availability.useBusinessHours !== true;

  function dayError(day) {
    if (day?.closed === true) return '';
    if (!validTime(day?.open) || !validTime(day.close) || day.open >= day.close) return BAD_DAY;
    if (!given(day.breakStart) && !given(day.breakEnd)) return '';
    const fits = validTime(day.breakStart) && validTime(day.breakEnd) && day.breakStart < day.breakEnd
      && day.breakStart >= day.open && day.breakEnd <= day.close;
    return fits ? '' : BAD_BREAK;
  }

  function timeOffError(entry) {
    const datesValid = localNoon(entry?.startDate) && localNoon(entry.endDate) && entry.startDate <= entry.endDate;
    if (!datesValid) return BAD_TIME_OFF_DATES;
    if (!given(entry.startTime) && !given(entry.endTime)) return '';
    const timesValid = validTime(entry.startTime) && validTime(entry.endTime) && entry.startTime < entry.endTime;
    return timesValid ? '' : BAD_TIME_OFF_TIMES;
  }

  const timeOffOf = (availability) => (Array.isArray(availability.timeOff) ? availability.timeOff : []);

  function employeeScheduleError(availability) {
    const gap = availability?.bufferMinutes;
    if (!Array.isArray(availability?.days) || availability.days.length !== 7
      || !Number.isInteger(gap) || gap < 0 || gap > MAX_GAP) return BAD_WEEK;
    if (ownHours(availability)) {
      for (const day of availability.days) {
        const error = dayError(day);
        if (error) return error;
      }
    }
    for (const entry of timeOffOf(availability)) {
      const error = timeOffError(entry);
      if (error) return error;
    }
    return '';
  }

  // Whether an entry of `entries` that covers `date` takes away part of
  // [start, end); an entry without both times is a whole day off.
  function timeOffClash(entries, date, start, end) {
    return entries.some((entry) => entry.startDate <= date && entry.endDate >= date
      && (!given(entry.startTime) || !given(entry.endTime)
        || (start < availabilityMinutes(entry.endTime) && end > availabilityMinutes(entry.startTime))));
  }

  function gapClash(booking, appointments, gap, start, end) {
    return appointments.some((other) => {
      if (other.id === booking.id || other.staff !== booking.staff || other.date !== booking.date
        || INACTIVE.has(other.status)) return false;
      const otherStart = availabilityMinutes(other.time);
      return start < otherStart + other.duration + gap && end + gap > otherStart;
    });
  }

  // The order of the checks is the order of their messages' priority. An
  // unreadable opening time counts as the day's end and an unreadable
  // closing time as its start, so such a day admits nothing, as in the core.
  function employeeAvailabilityError(booking, data) {
    if (INACTIVE.has(booking.status)) return '';
    const employee = (data.staff ?? []).find((candidate) => candidate.id === booking.staff);
    if (!employee) return NO_EMPLOYEE;
    const { availability } = employee;
    if (availability === undefined || availability === null) return '';
    const name = typeof employee.name === 'string' ? employee.name : UNNAMED;
    const scheduleError = employeeScheduleError(availability);
    if (scheduleError) return `${name}: ${scheduleError}`;
    const noon = localNoon(booking.date);
    const week = ownHours(availability) ? availability.days : data.settings?.hours;
    const day = noon && week?.[noon.getDay()];
    if (!day || day.closed === true) return `${name} is not working on this day.`;
    const start = availabilityMinutes(booking.time);
    const end = start + booking.duration;
    const open = availabilityMinutes(day.open);
    const close = availabilityMinutes(day.close);
    if (start < (Number.isNaN(open) ? 24 * 60 : open) || end > (Number.isNaN(close) ? 0 : close)) {
      return `${name} is available ${day.open}–${day.close}. The full appointment must fit.`;
    }
    if (ownHours(availability) && given(day.breakStart) && given(day.breakEnd)
      && start < availabilityMinutes(day.breakEnd) && end > availabilityMinutes(day.breakStart)) {
      return `${name} is on a break ${day.breakStart}–${day.breakEnd}.`;
    }
    if (timeOffClash(timeOffOf(availability), booking.date, start, end)) {
      return `${name} has time off during this appointment.`;
    }
    const gap = availability.bufferMinutes;
    if (gap > 0 && gapClash(booking, data.appointments ?? [], gap, start, end)) {
      return `${name} needs a ${gap}-minute gap between bookings.`;
    }
    return '';
  }

  const inactive = (booking) => INACTIVE.has(booking.status);
  const same = (a, b) => (a ?? null) === (b ?? null);

  function employeeBookingChanged(booking, previous) {
    if (!previous) return true;
    return ['date', 'time', 'staff', 'duration'].some((key) => !same(booking[key], previous[key]))
      || (inactive(previous) && !inactive(booking));
  }

  return { employeeScheduleError, employeeAvailabilityError, employeeBookingChanged };
})();
