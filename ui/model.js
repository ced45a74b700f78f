'use strict';

// The rule object BookingModel: overlap between bookings of one employee,
// required details and value ranges, and the shop's opening hours. Every
// time is compared in minutes of the day on the booking's date, never as a
// real instant, so a booking on a day the clocks change is judged as the
// core judges it.

// Local noon of the day `day` of month `monthIndex` (0 = January) of `year`;
// days and months past their range roll over as Date's do. The year is taken
// as written: `new Date(year, ...)` would read the years 0 to 99 as 1900 to
// 1999.
function dayAtNoon(year, monthIndex, day) {
  const noon = new Date(2000, 0, 1, 12);
  noon.setFullYear(year, monthIndex, day);
  return noon;
}

// A date text YYYY-MM-DD taken at local noon (the hour every zone has on
// every day), or null when the text is not a real calendar date. Read
// character by character: the slot search asks this thousands of times.
function localNoon(date) {
  if (typeof date !== 'string' || date.length !== 10) return null;
  for (let at = 0; at < 10; at += 1) {
    const code = date.charCodeAt(at);
    if (at === 4 || at === 7 ? code !== 45 : code < 48 || code > 57) return null;
  }
  const [year, month, day] = [Number(date.slice(0, 4)), Number(date.slice(5, 7)), Number(date.slice(8))];
  const noon = dayAtNoon(year, month - 1, day);
  const real = noon.getFullYear() === year && noon.getMonth() === month - 1 && noon.getDate() === day;
  return real ? noon : null;
}

const BookingModel = (() => {
  const INACTIVE = new Set(['Cancelled', 'No-show']);
  const MINUTES_PER_DAY = 24 * 60;
  const MIN_DURATION = 5;
  const MAX_DURATION = 480;
  const MISSING_DETAILS = 'Please fill in all appointment details.';
  const BAD_DURATION = 'Duration must be a whole number between 5 and 480 minutes.';
  const BAD_DEPOSIT = 'Deposit must be between zero and the service price.';
  const PAST_MIDNIGHT = 'Appointments must finish on the same day.';
  const SHOP_CLOSED = 'The shop is closed on this day. Choose another date.';

  const filled = (value) => value !== undefined && value !== null && String(value) !== '';

  // Minutes of the day at which the booking starts, or not-a-number when
  // its date and time are not a real date and a time of day.
  const startOf = (booking) => (localNoon(booking?.date) ? availabilityMinutes(booking.time) : NaN);

  // Only bookings of the same date are compared, so the other booking's date
  // is as real as this one's.
  function conflict(appointments, booking) {
    const start = startOf(booking);
    if (Number.isNaN(start)) return false;
    const end = start + booking.duration;
    return appointments.some((other) => {
      if (other.id === booking.id || other.staff !== booking.staff || other.date !== booking.date
        || INACTIVE.has(other.status)) return false;
      const otherStart = availabilityMinutes(other.time);
      return start < otherStart + other.duration && end > otherStart;
    });
  }

  function validate(booking) {
    const complete = String(booking.client ?? '').trim() !== '' && filled(booking.service)
      && filled(booking.staff) && !Number.isNaN(startOf(booking));
    if (!complete) return MISSING_DETAILS;
    const { duration, price, deposit } = booking;
    if (!Number.isInteger(duration) || duration < MIN_DURATION || duration > MAX_DURATION) return BAD_DURATION;
    if (!Number.isFinite(price) || !Number.isFinite(deposit) || price < 0 || deposit < 0 || deposit > price) {
      return BAD_DEPOSIT;
    }
    if (availabilityMinutes(booking.time) + duration > MINUTES_PER_DAY) return PAST_MIDNIGHT;
    return '';
  }

  // A day whose opening times cannot be read keeps nobody in: an unreadable
  // opening counts as midnight's end, an unreadable closing as its start.
  function validateHours(booking, settings) {
    if (settings?.enforceHours !== true) return '';
    const noon = localNoon(booking.date);
    const day = noon && settings.hours?.[noon.getDay()];
    if (!day || day.closed === true) return SHOP_CLOSED;
    const open = availabilityMinutes(day.open);
    const close = availabilityMinutes(day.close);
    const start = availabilityMinutes(booking.time);
    const fits = !Number.isNaN(open) && !Number.isNaN(close) && start >= open && start + booking.duration <= close;
    return fits ? '' : `This booking must fit within shop hours: ${day.open}–${day.close}.`;
  }

  return { conflict, validate, validateHours };
})();
