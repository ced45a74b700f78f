'use strict';

// Where the appointment dialog sends its customer: a scheduled booking or
// the waiting list. The waiting list takes preferences rather than a slot,
// so its mode hides the time, deposit and status, offers "Any employee",
// and renames the fields. The employee chosen in each mode is kept while
// the other is shown, so switching back and forth loses nothing.

const { appointmentDestination, setAppointmentDestination, setScheduledStaffDraft } = (() => {
  let scheduledStaffDraft = '';
  let waitingStaffDraft;

  // A booking made from a waiting entry starts on the freed slot's employee.
  function setScheduledStaffDraft(staff) {
    scheduledStaffDraft = staff;
  }

  const ANY_EMPLOYEE = 'Any employee';

  const LABELS = {
    waiting: {
      date: 'Available from', staff: 'Preferred employee', price: 'Estimated service price',
      stepTwo: 'Service & preferences',
    },
    scheduled: { date: 'Date', staff: 'Employee', price: 'Service price', stepTwo: 'Service & schedule' },
  };

  const form = () => document.getElementById('appointment-form');

  function appointmentDestination() {
    return form()?.querySelector('input[name="bookingType"][value="waiting"]')?.checked ? 'waiting' : 'scheduled';
  }

  function anyEmployeeOption(select) {
    return select.querySelector('option[data-any-employee]');
  }

  function hasEmployee(select, id) {
    return id !== '' && [...select.options].some((option) => option.value === id && !option.dataset.anyEmployee);
  }

  function enterWaitingMode(select) {
    if (anyEmployeeOption(select)) return;
    scheduledStaffDraft = select.value;
    const any = new Option(ANY_EMPLOYEE, '');
    any.dataset.anyEmployee = 'true';
    select.prepend(any);
    if (waitingStaffDraft !== undefined) {
      select.value = hasEmployee(select, waitingStaffDraft) ? waitingStaffDraft : '';
    }
  }

  function leaveWaitingMode(select) {
    const any = anyEmployeeOption(select);
    if (!any) return;
    const current = select.value;
    waitingStaffDraft = current;
    any.remove();
    if (hasEmployee(select, current)) select.value = current;
    else if (hasEmployee(select, scheduledStaffDraft)) select.value = scheduledStaffDraft;
    else select.selectedIndex = select.options.length ? 0 : -1;
  }

  function showScheduledOnly(fields, shown) {
    for (const wrapper of fields.querySelectorAll('[data-scheduled-only]')) {
      wrapper.hidden = !shown;
      for (const control of wrapper.querySelectorAll('input, select, textarea')) control.disabled = !shown;
    }
  }

  function submitText(editingWaiting, waiting) {
    if (editingWaiting) return 'Save waiting customer';
    return waiting ? 'Add to waiting list' : 'Save appointment ↗';
  }

  function titleText(editingWaiting, waiting) {
    if (editingWaiting) return 'Edit waiting customer';
    if (waiting) return 'Add to waiting list';
    return bookingFromWaitingId ? 'Book waiting customer' : 'New appointment';
  }

  function setAppointmentDestination(mode, reset = false) {
    const fields = form();
    if (!fields) return;
    const editingBooking = fields.elements.id.value !== '';
    const editingWaiting = fields.elements.waitingEntryId.value !== '';
    let chosen = mode === 'waiting' ? 'waiting' : 'scheduled';
    if (editingBooking) chosen = 'scheduled';
    else if (editingWaiting) chosen = 'waiting';
    const waiting = chosen === 'waiting';
    const select = document.getElementById('staff-select');

    if (reset) {
      scheduledStaffDraft = select.value;
      waitingStaffDraft = undefined;
    }

    const locked = editingBooking || editingWaiting || Boolean(bookingFromWaitingId);
    document.getElementById('appointment-destination').hidden = locked;
    for (const radio of fields.querySelectorAll('input[name="bookingType"]')) {
      radio.checked = radio.value === chosen;
      radio.disabled = locked;
    }

    showScheduledOnly(fields, !waiting);
    if (waiting) enterWaitingMode(select);
    else leaveWaitingMode(select);
    select.required = !waiting;
    document.getElementById('service-select').required = true;

    const labels = LABELS[chosen];
    document.getElementById('date-label').textContent = labels.date;
    document.getElementById('staff-label').textContent = labels.staff;
    document.getElementById('price-label').textContent = labels.price;
    document.getElementById('progress-step-two').textContent = labels.stepTwo;
    document.getElementById('schedule-heading').textContent = labels.stepTwo;
    document.getElementById('waiting-note').hidden = !waiting;
    document.getElementById('appointment-submit').textContent = submitText(editingWaiting, waiting);
    if (!editingBooking) document.getElementById('modal-title').textContent = titleText(editingWaiting, waiting);

    document.getElementById('form-error').textContent = '';
    updateAppointmentAvailabilityHint();
  }

  return { appointmentDestination, setAppointmentDestination, setScheduledStaffDraft };
})();
