'use strict';

// The date rule for new and rescheduled bookings, the date ranges of the
// calendar views, and the waiting list's fit test and slot search.

// The local calendar date of `moment` as YYYY-MM-DD.
function localBookingDate(moment = new Date()) {
  const pad = (value) => String(value).padStart(2, '0');
  return `${String(moment.getFullYear()).padStart(4, '0')}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

// `date` (YYYY-MM-DD, or a longer year) brought within the years a date
// field holds, 1 to 9999. A year of five digits is read by its length: as
// text it sorts before 9999.
function dateInFieldYears(date) {
  const [first, last] = ['0001-01-01', '9999-12-31'];
  if (date < first) return first;
  return date.length > last.length || date > last ? last : date;
}

const { bookingDateError, calendarBounds, waitingFits, availableWaitingSlots } = (() => {
  const PAST_DATE = 'Choose today or a future date. New and rescheduled bookings cannot be in the past.';
  const INACTIVE = new Set(['Cancelled', 'No-show']);
  const PREVIEW_ID = 'waiting-preview';
  const SEARCH_DAYS = 60;
  const STEP_MINUTES = 15;
  const DEFAULT_WINDOW = [9 * 60, 18 * 60];

  // A booking dated today passes whatever its time; the core draws the same
  // line with its own text.
  function bookingDateError(booking, previous, day = localBookingDate()) {
    const past = String(booking.date ?? '') < day;
    return past && employeeBookingChanged(booking, previous) ? PAST_DATE : '';
  }

  function shifted(noon, days) {
    const moved = new Date(noon);
    moved.setDate(moved.getDate() + days);
    return moved;
  }

  function noonOf(anchor) {
    if (anchor instanceof Date) return dayAtNoon(anchor.getFullYear(), anchor.getMonth(), anchor.getDate());
    return localNoon(anchor);
  }

  // Weeks run Monday to Sunday. An anchor that is not a date gives a range
  // of itself alone, which holds no booking.
  function calendarBounds(anchor, view) {
    const noon = noonOf(anchor);
    if (!noon) return [String(anchor), String(anchor)];
    let first = noon;
    let last = noon;
    if (view === 'week') {
      first = shifted(noon, -((noon.getDay() + 6) % 7));
      last = shifted(first, 6);
    } else if (view === 'month') {
      first = shifted(noon, 1 - noon.getDate());
      last = dayAtNoon(noon.getFullYear(), noon.getMonth() + 1, 0);
    } else if (view === 'year') {
      first = dayAtNoon(noon.getFullYear(), 0, 1);
      last = dayAtNoon(noon.getFullYear(), 11, 31);
    }
    // No date after the year 9999 is shown.
    return [localBookingDate(first), dateInFieldYears(localBookingDate(last))];
  }

  // Today's date and minute of the day: a start before it is in the past.
  function present() {
    const now = new Date();
    return { day: localBookingDate(now), minute: now.getHours() * 60 + now.getMinutes() };
  }

  const isPast = (date, minute, now) => date < now.day || (date === now.day && minute < now.minute);

  // The confirmed booking a waiting entry would become in a slot.
  function preview(entry, date, time, staff) {
    return {
      id: PREVIEW_ID, client: entry.client, service: entry.service, staff, date, time,
      duration: entry.duration, price: entry.price, deposit: 0, status: 'Confirmed',
    };
  }

  // `day` is the caller's today: a slot before it never fits.
  function waitingFits(entry, slot, appointments, settings, day, staff) {
    const minute = availabilityMinutes(slot.time);
    if (!localNoon(slot.date) || Number.isNaN(minute) || slot.date < day || isPast(slot.date, minute, present())) {
      return false;
    }
    if (entry.earliestDate > slot.date || !(entry.duration <= slot.duration)) return false;
    if (entry.staff && entry.staff !== slot.staff) return false;
    const booking = preview(entry, slot.date, slot.time, slot.staff);
    return BookingModel.validateHours(booking, settings) === ''
      && !BookingModel.conflict(appointments, booking)
      && (!staff || employeeAvailabilityError(booking, { settings, staff, appointments }) === '');
  }

  // The active bookings of each employee on each date, built once per
  // search. Overlaps and gaps only ever concern one employee on one date, so
  // the rules asked with a day's list answer as they would with them all.
  function bookingsByEmployeeDay(appointments) {
    const index = new Map();
    for (const booking of appointments) {
      if (INACTIVE.has(booking.status)) continue;
      if (!index.has(booking.staff)) index.set(booking.staff, new Map());
      const days = index.get(booking.staff);
      if (!days.has(booking.date)) days.set(booking.date, []);
      days.get(booking.date).push(booking);
    }
    return (staff, date) => index.get(staff)?.get(date) ?? [];
  }

  // The working day of an employee with a schedule, or null.
  function workingDay(employee, settings, weekday) {
    const { availability } = employee;
    if (!availability) return null;
    const week = availability.useBusinessHours === true ? settings.hours : availability.days;
    const day = week?.[weekday];
    return day && day.closed !== true ? day : null;
  }

  // Minutes [from, to) in which starts are tried: the shop's day when its
  // hours are enforced, else 09:00 to 18:00 widened to the candidates' days.
  function searchWindow(candidates, settings, weekday) {
    const shopDay = settings.hours?.[weekday];
    if (settings.enforceHours === true) {
      return [availabilityMinutes(shopDay?.open), availabilityMinutes(shopDay?.close)];
    }
    let [from, to] = DEFAULT_WINDOW;
    for (const employee of candidates) {
      const day = workingDay(employee, settings, weekday);
      const open = availabilityMinutes(day?.open);
      const close = availabilityMinutes(day?.close);
      if (!Number.isNaN(open)) from = Math.min(from, open);
      if (!Number.isNaN(close)) to = Math.max(to, close);
    }
    return [from, to];
  }

  const clockText = (minutes) =>
    `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;

  function firstSearchDay(entry, from, now) {
    return [from, entry.earliestDate, now.day].filter((date) => localNoon(date))
      .reduce((latest, date) => (date > latest ? date : latest));
  }

  // The employee each candidate's slots are checked against (the first of
  // the staff with its id). An inconsistent schedule refuses every active
  // booking, so its employee is left out; a consistent one keeps only the
  // time off that meets the searched days, the only entries a booking on
  // them can run into. The answers stay those of the whole record.
  function checkedEmployees(candidates, staff, first, last) {
    const checked = [];
    for (const candidate of candidates) {
      const employee = staff.find((record) => record.id === candidate.id);
      const { availability } = employee;
      if (!availability) {
        checked.push(employee);
      } else if (!employeeScheduleError(availability)) {
        const timeOff = (Array.isArray(availability.timeOff) ? availability.timeOff : [])
          .filter((entry) => entry.startDate <= last && entry.endDate >= first);
        checked.push({ ...employee, availability: { ...availability, timeOff } });
      }
    }
    return checked;
  }

  // Whether an employee may take the booking, asked with a document of the
  // employee alone and the employee's bookings of the booking's day.
  function takes(data, booking) {
    return BookingModel.validateHours(booking, data.settings) === ''
      && !BookingModel.conflict(data.appointments, booking)
      && employeeAvailabilityError(booking, data) === '';
  }

  function availableWaitingSlots(entry, data, from, limit = 6) {
    const now = present();
    const settings = data.settings ?? {};
    const staff = data.staff ?? [];
    const candidates = entry.staff ? staff.filter((employee) => employee.id === entry.staff).slice(0, 1) : staff;
    const firstNoon = localNoon(firstSearchDay(entry, from, now));
    const employees = checkedEmployees(candidates, staff, localBookingDate(firstNoon),
      localBookingDate(shifted(firstNoon, SEARCH_DAYS - 1)));
    const bookingsOf = bookingsByEmployeeDay(data.appointments ?? []);
    const slots = [];
    for (let dayNumber = 0; dayNumber < SEARCH_DAYS && slots.length < limit; dayNumber += 1) {
      const noon = shifted(firstNoon, dayNumber);
      const date = localBookingDate(noon);
      const weekday = noon.getDay();
      const shopDay = settings.hours?.[weekday];
      if (settings.enforceHours === true && (!shopDay || shopDay.closed === true)) continue;
      const [windowStart, windowEnd] = searchWindow(candidates, settings, weekday);
      const onDay = employees.map((employee) => ({
        employee, data: { settings, staff: [employee], appointments: bookingsOf(employee.id, date) },
      }));
      for (let start = windowStart; start + entry.duration <= windowEnd && slots.length < limit;
        start += STEP_MINUTES) {
        if (isPast(date, start, now)) continue;
        const time = clockText(start);
        const free = onDay.find((day) => takes(day.data, preview(entry, date, time, day.employee.id)))?.employee;
        if (free) slots.push({ date, time, staff: free.id });
      }
    }
    return slots;
  }

  return { bookingDateError, calendarBounds, waitingFits, availableWaitingSlots };
})();
