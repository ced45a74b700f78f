'use strict';

// Device preferences and the shop's default settings. (Placeholder: the theme
// and the defaults are filled in next.)

let canChangeWorkspacePassword = false;

const weekDays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

function shopDefaults() {
  return {
    business: 'My business', currency: 'LKR', category: 'Other', phone: '', email: '', address: '',
    website: '', bookingStatus: 'Confirmed', enforceHours: false,
    hours: weekDays.map((_, index) => ({ closed: index === 0, open: '09:00', close: '18:00' })),
  };
}

function defaults() {
  return {
    settings: shopDefaults(),
    staff: [{ id: 's1', name: 'Workspace owner', role: 'Owner' }],
    services: [
      { id: 'v1', name: 'Appointment', duration: 30, price: 0 },
      { id: 'v2', name: 'Consultation', duration: 60, price: 0 },
    ],
    clients: [],
    appointments: [],
  };
}

function uid() {
  return crypto.randomUUID();
}

function dateKey(moment = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

let today = dateKey();

function money(amount) {
  return String(amount);
}

function applyTheme(theme) {
  document.body.dataset.theme = theme === 'dark' ? 'dark' : 'light';
}

function themeSwitch() {
  return '';
}
