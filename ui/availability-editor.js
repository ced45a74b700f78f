'use strict';

// The availability editor of one employee: business hours or custom working
// hours per weekday with a daily break, the gap between bookings and time
// off. A change that would break an upcoming booking is refused before it
// reaches the core; a refusal of the core still reaches the owner.

let availabilityEmployeeId = '';
let availabilityDraft = null;

const availabilityDialog = pageDialog('availability-dialog', 'modal availability-dialog',
  { 'aria-labelledby': 'availability-title' });

const { openEmployeeAvailability, drawAvailabilityEditor, closeEmployeeAvailability } = (() => {
  const DEFAULT_OPEN = '09:00';
  const DEFAULT_CLOSE = '18:00';
  const BOOKED = new Set(['Confirmed', 'Pending']);
  const NAMED_CONFLICTS = 3;
  const SAVED = 'Employee availability saved';
  const SAVE_FAILED = 'Could not save availability. Please try again.';
  // The time fields of a day row: the field name's start and the label.
  const DAY_FIELDS = [['from', 'Start'], ['to', 'Finish'], ['break-from', 'Break from'], ['break-to', 'Break until']];

  // Counts the editing sessions, so a save that ends after the dialog was
  // closed or opened again leaves the newer one alone.
  let editing = 0;

  const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
  const text = (value) => (typeof value === 'string' ? value : '');
  const form = () => availabilityDialog.querySelector('form');

  // The shop's hours of weekday `index`; a day the settings lack is closed,
  // as the booking rules read it.
  function businessDay(index) {
    const day = db.settings?.hours?.[index];
    if (!isObject(day)) return { closed: true, open: DEFAULT_OPEN, close: DEFAULT_CLOSE, breakStart: '', breakEnd: '' };
    return { closed: day.closed === true, open: text(day.open), close: text(day.close), breakStart: '', breakEnd: '' };
  }

  const businessWeek = () => weekDays.map((_, index) => businessDay(index));

  // A deep copy of the stored record, with seven days and a time off list
  // whatever was stored, so the form can always show and save it.
  function draftOf(availability) {
    if (!isObject(availability)) {
      return { useBusinessHours: true, days: businessWeek(), bufferMinutes: 0, timeOff: [] };
    }
    const draft = structuredClone(availability);
    draft.useBusinessHours = draft.useBusinessHours === true;
    draft.days = weekDays.map((_, index) => (isObject(draft.days?.[index]) ? draft.days[index] : businessDay(index)));
    draft.timeOff = Array.isArray(draft.timeOff) ? draft.timeOff.filter(isObject) : [];
    return draft;
  }

  function openEmployeeAvailability(id) {
    if (!workspaceReady || !db.staff.some((employee) => employee.id === id)) return;
    editing += 1;
    availabilityEmployeeId = id;
    availabilityDraft = draftOf(db.staff.find((employee) => employee.id === id).availability);
    drawAvailabilityEditor(true);
    if (!availabilityDialog.open) availabilityDialog.showModal();
    form().elements.inherit.focus();
  }

  // --- Drawing ------------------------------------------------------------------

  function dayRow(day, index) {
    const times = [day.open, day.close, day.breakStart, day.breakEnd];
    const fields = DAY_FIELDS.map(([name, label], at) => html`<label class="availability-time">
          <span>${label}</span>
          <input type="time" name="${name}-${index}" value="${text(times[at])}">
        </label>`);
    return html`<div class="availability-day" data-availability-day="${index}" role="group" aria-label="${weekDays[index]}">
        <label class="availability-day-name">
          <input type="checkbox" name="working-${index}"${day.closed === true ? '' : ' checked'}>
          <span>${weekDays[index]}</span>
        </label>
        <div class="availability-times">${fields}</div>
      </div>`;
  }

  function timeOffRow(entry) {
    const id = text(entry.id);
    return html`<div class="availability-off" data-key="time-off:${id}" data-time-off="${id}">
        <label class="availability-off-field"><span>From date</span>
          <input type="date" name="off-from" value="${text(entry.startDate)}" required></label>
        <label class="availability-off-field"><span>Until date</span>
          <input type="date" name="off-to" value="${text(entry.endDate)}" required></label>
        <label class="availability-off-field"><span>From time</span>
          <input type="time" name="off-start" value="${text(entry.startTime)}"></label>
        <label class="availability-off-field"><span>Until time</span>
          <input type="time" name="off-end" value="${text(entry.endTime)}"></label>
        <label class="availability-off-field availability-off-reason"><span>Reason (optional)</span>
          <input type="text" name="off-reason" maxlength="120" placeholder="e.g. Annual leave" value="${text(entry.reason)}"></label>
        <button type="button" class="button secondary availability-off-remove" data-remove-time-off="${id}">Remove</button>
      </div>`;
  }

  function timeOffList(entries) {
    if (!entries.length) {
      return html`<p class="availability-off-empty">No time off added. Leave both time fields empty for full days.</p>`;
    }
    return entries.map(timeOffRow);
  }

  // `fresh`: a new editing session, which keeps nothing of the last.
  function drawAvailabilityEditor(fresh = false) {
    const draft = availabilityDraft;
    if (!draft) return;
    const inherit = draft.useBusinessHours === true;
    const week = inherit ? businessWeek() : draft.days;
    const gap = Number.isFinite(draft.bufferMinutes) ? String(draft.bufferMinutes) : '';
    putMarkup(availabilityDialog, html`<form class="availability-form" novalidate>
      <header class="availability-head">
        <div class="availability-head-text">
          <p class="eyebrow">A LITTLE ROOM BETWEEN VISITS</p>
          <h2 id="availability-title">Employee availability</h2>
          <p class="availability-subtitle"><span class="availability-employee" translate="no">${staffName(availabilityEmployeeId)}</span> · Working hours, breaks &amp; time off</p>
        </div>
        <button type="button" class="icon-button availability-close" data-close-availability aria-label="Close">×</button>
      </header>
      <div class="availability-intro">
        <span class="availability-intro-icon">${uiIcon('Calendar')}</span>
        <div>
          <p class="availability-intro-title">Plan a comfortable working day</p>
          <p class="availability-intro-text">Existing bookings stay in place. Reschedule conflicting upcoming bookings before changing availability.</p>
        </div>
      </div>
      <div class="availability-inherit">
        <label class="availability-inherit-choice">
          <input type="checkbox" name="inherit"${inherit ? ' checked' : ''}>
          <span>Use the business opening hours</span>
        </label>
        <p class="field-hint">This follows the weekly hours in Settings, including closed days. Choose custom hours to add employee breaks. Leave both break fields empty for no break.</p>
      </div>
      <div class="availability-days">${week.map(dayRow)}</div>
      <div class="availability-buffer">
        <label for="availability-buffer">
          <strong>Time between bookings</strong>
          <span class="field-hint">Minutes to prepare for the next customer</span>
        </label>
        <input id="availability-buffer" type="number" name="buffer" min="0" max="120" step="1" required value="${gap}">
      </div>
      <section class="availability-time-off" role="group" aria-labelledby="availability-off-title">
        <div class="availability-off-head">
          <div>
            <h3 id="availability-off-title">Time off</h3>
            <p class="field-hint">Full-day leave or a recurring daily time range across the selected dates.</p>
          </div>
          <button type="button" class="button secondary" data-add-time-off>+ Add time off</button>
        </div>
        <div class="availability-off-list" id="availability-off-list">${timeOffList(draft.timeOff)}</div>
      </section>
      <footer class="availability-footer">
        <div class="availability-errors">
          <p id="availability-error" class="form-error" role="alert"></p>
          <p class="availability-error-reason"></p>
        </div>
        <button type="button" class="button secondary" data-close-availability>Cancel</button>
        <button type="submit" class="button primary availability-save">Save availability →</button>
      </footer>
    </form>`, 'inside', { fresh });
    updateAvailabilityInputs();
  }

  // While the shop's hours are followed every day field is disabled; else a
  // day that is not worked keeps only its check box.
  function updateAvailabilityInputs() {
    const fields = form()?.elements;
    if (!fields) return;
    const inherit = fields.inherit.checked;
    availabilityDialog.querySelector('.availability-days').classList.toggle('uses-business-hours', inherit);
    weekDays.forEach((_, index) => {
      const working = fields[`working-${index}`];
      working.disabled = inherit;
      const off = inherit || !working.checked;
      working.closest('.availability-day').classList.toggle('is-off', !inherit && !working.checked);
      for (const [name] of DAY_FIELDS) fields[`${name}-${index}`].disabled = off;
    });
  }

  // --- Reading ------------------------------------------------------------------

  const usable = (field) => !field.disabled && field.value !== '';

  function readDay(fields, index) {
    const time = (name, fallback) => {
      const field = fields[`${name}-${index}`];
      return usable(field) ? field.value : fallback;
    };
    return {
      closed: !fields[`working-${index}`].checked,
      open: time('from', DEFAULT_OPEN),
      close: time('to', DEFAULT_CLOSE),
      breakStart: time('break-from', ''),
      breakEnd: time('break-to', ''),
    };
  }

  function readTimeOff(row) {
    const value = (name) => row.querySelector(`[name="${name}"]`).value;
    const entry = { id: row.dataset.timeOff, startDate: value('off-from'), endDate: value('off-to') };
    if (value('off-start')) entry.startTime = value('off-start');
    if (value('off-end')) entry.endTime = value('off-end');
    entry.reason = value('off-reason').trim();
    return entry;
  }

  // An empty gap field reads as not-a-number, which the schedule rule refuses.
  function readAvailabilityDraft() {
    const fields = form()?.elements;
    if (!fields || !availabilityDraft) return availabilityDraft;
    availabilityDraft.useBusinessHours = fields.inherit.checked;
    availabilityDraft.bufferMinutes = fields.buffer.value === '' ? NaN : Number(fields.buffer.value);
    if (!availabilityDraft.useBusinessHours) {
      availabilityDraft.days = weekDays.map((_, index) => readDay(fields, index));
    }
    availabilityDraft.timeOff = [...availabilityDialog.querySelectorAll('[data-time-off]')].map(readTimeOff);
    formTaken(form());
    return availabilityDraft;
  }

  // --- The check of upcoming bookings ---------------------------------------------

  function startsFromNow(booking, today, nowMinutes) {
    if (booking.date !== today) return typeof booking.date === 'string' && booking.date > today;
    return availabilityMinutes(booking.time) >= nowMinutes;
  }

  // The employee's Confirmed and Pending bookings in `data` from now on that
  // the new availability (already found consistent) would break, in document
  // order.
  // Each booking is checked against a view of its own day: the employee
  // alone, with the time off entries that cover that date, and that day's
  // bookings of the employee, which are all the availability rule looks at.
  // So the check grows with the employee's bookings, not with the document
  // or the time off list, and the rule's own consistency check stays small.
  function affectedBookings(employee, availability, data = db) {
    const now = new Date();
    const today = dateKey(now);
    const nowMinutes = now.getHours() * 60 + now.getMinutes() + (now.getSeconds() * 1000 + now.getMilliseconds()) / 60000;
    const own = data.appointments.filter((booking) => booking.staff === employee.id);
    const timeOffList = Array.isArray(availability.timeOff) ? availability.timeOff : [];
    const bookingsOn = new Map();
    for (const booking of own) {
      if (!bookingsOn.has(booking.date)) bookingsOn.set(booking.date, []);
      bookingsOn.get(booking.date).push(booking);
    }
    const views = new Map();
    const viewOf = (date) => {
      if (!views.has(date)) {
        const timeOff = timeOffList.filter((entry) => entry.startDate <= date && entry.endDate >= date);
        const staff = [{ ...employee, availability: { ...availability, timeOff } }];
        views.set(date, { settings: data.settings, staff, appointments: bookingsOn.get(date) });
      }
      return views.get(date);
    };
    return own.filter((booking) => BOOKED.has(booking.status) && startsFromNow(booking, today, nowMinutes)
      && employeeAvailabilityError(booking, viewOf(booking.date)) !== '');
  }

  // The refusal as text pieces; a booking's date and time stay on one line.
  function conflictPieces(affected) {
    const pieces = [`Reschedule ${affected.length} upcoming booking(s) first: `];
    affected.slice(0, NAMED_CONFLICTS).forEach((booking, index) => {
      pieces.push(`${index ? '; ' : ''}${booking.client} · `, { whole: `${booking.date} ${booking.time}` });
    });
    pieces.push('.');
    return pieces;
  }

  // The refusal of `availability` for `employee` in `data` (a text or text
  // pieces), or ''.
  function availabilityProblem(employee, availability, data) {
    const error = employeeScheduleError(availability);
    if (error) return error;
    const affected = affectedBookings(employee, availability, data);
    return affected.length ? conflictPieces(affected) : '';
  }

  // --- Saving -------------------------------------------------------------------

  // `message` is a text or text pieces, where a piece { whole } is kept
  // from breaking across lines.
  function showError(message, reason = '') {
    const pieces = (Array.isArray(message) ? message : [message]).map((piece) => {
      if (typeof piece === 'string') return piece;
      const whole = document.createElement('span');
      whole.className = 'availability-nowrap';
      whole.textContent = piece.whole;
      return whole;
    });
    availabilityDialog.querySelector('#availability-error').replaceChildren(...pieces);
    availabilityDialog.querySelector('.availability-error-reason').textContent = reason;
  }

  async function saveAvailability() {
    const button = availabilityDialog.querySelector('.availability-save');
    if (!workspaceReady || isWorking(button) || !availabilityDraft) return;
    const draft = structuredClone(readAvailabilityDraft());
    const sent = JSON.stringify(draft);
    const employeeId = availabilityEmployeeId;
    const employee = db.staff.find((candidate) => candidate.id === employeeId);
    const error = employee ? availabilityProblem(employee, draft, db) : 'Choose an existing employee.';
    if (error) {
      showError(error);
      return;
    }
    showError('');
    const copy = structuredClone(db);
    copy.staff.find((candidate) => candidate.id === employeeId).availability = draft;
    const edit = editing;
    const workspace = workspaceSession;
    // Busy, not disabled: the pressed button keeps the focus, and Escape
    // waits for the answer.
    const work = beginWork(button, { dialog: availabilityDialog });
    let reason = '';
    // Re-applied onto a newer document, the change is judged there, on the
    // employee's availability as it would be stored.
    let broken = '';
    const recheck = (stored) => {
      const employeeThen = stored.staff.find((candidate) => candidate.id === employeeId);
      broken = employeeThen ? availabilityProblem(employeeThen, employeeThen.availability, stored) : '';
      return broken;
    };
    const saved = await persist(copy, (refusal) => { reason = refusal; }, recheck).finally(work.end);
    if (workspace !== workspaceSession) return;
    const stillEditing = edit === editing;
    if (saved) {
      // Saved even when the owner closed the dialog meanwhile: the page
      // shows the new hours either way. What the owner changed while it
      // ran stays in the open dialog, unsaved.
      if (stillEditing && JSON.stringify(readAvailabilityDraft()) === sent) closeEmployeeAvailability();
      render();
      toast(SAVED, 'success');
      return;
    }
    if (!stillEditing) return;
    // A rule's refusal reads as it does before a save; for a failed save
    // the alert is already shown, and the core's reason stays beside the
    // hours the owner may now correct.
    if (broken) showError(broken);
    else showError(SAVE_FAILED, reason);
  }

  // --- Events -------------------------------------------------------------------

  function toggleInherit(box) {
    const follow = box.checked;
    box.checked = !follow;
    readAvailabilityDraft();
    availabilityDraft.useBusinessHours = follow;
    drawAvailabilityEditor();
  }

  function addTimeOff() {
    readAvailabilityDraft();
    const day = dateKey();
    const entry = { id: uid(), startDate: day, endDate: day, reason: '' };
    availabilityDraft.timeOff.push(entry);
    drawAvailabilityEditor();
  }

  function removeTimeOff(id) {
    readAvailabilityDraft();
    availabilityDraft.timeOff = availabilityDraft.timeOff.filter((entry) => entry.id !== id);
    drawAvailabilityEditor();
  }

  document.addEventListener('click', (event) => {
    const button = event.target instanceof Element && event.target.closest('[data-employee-availability]');
    if (button) openEmployeeAvailability(button.dataset.employeeAvailability);
  });

  availabilityDialog.addEventListener('click', (event) => {
    if (!(event.target instanceof Element) || !availabilityDraft) return;
    const button = event.target.closest('[data-close-availability], [data-add-time-off], [data-remove-time-off]');
    if (!button) return;
    if (button.hasAttribute('data-close-availability')) closeEmployeeAvailability();
    else if (button.hasAttribute('data-add-time-off')) addTimeOff();
    else removeTimeOff(button.dataset.removeTimeOff);
  });

  availabilityDialog.addEventListener('change', (event) => {
    if (!availabilityDraft) return;
    if (event.target instanceof HTMLInputElement && event.target.name === 'inherit') toggleInherit(event.target);
    else updateAvailabilityInputs();
  });

  availabilityDialog.addEventListener('submit', (event) => {
    event.preventDefault();
    saveAvailability();
  });

  // However the dialog closes (Cancel, ×, Escape, a sign-out), the draft and
  // the employee's details go with it.
  function dropDraft() {
    editing += 1;
    availabilityEmployeeId = '';
    availabilityDraft = null;
    availabilityDialog.replaceChildren();
  }

  function closeEmployeeAvailability() {
    if (availabilityDialog.open) availabilityDialog.close();
    dropDraft();
  }

  // The close event comes a task later; by then the editor may be open again.
  availabilityDialog.addEventListener('close', () => {
    if (!availabilityDialog.open && availabilityDraft) dropDraft();
  });

  return { openEmployeeAvailability, drawAvailabilityEditor, closeEmployeeAvailability };
})();
