'use strict';

// Every page script shares one global scope with the others, so each one
// declares at its top level only the names that are its API (ui/README.md);
// the rest stays in its own function scope. A new script gets a row here.

const assert = require('node:assert/strict');
const { test } = require('node:test');

const { readUiFile, uiFiles } = require('./page-context.js');

const PAGE_API = {
  'access-window.js': ['setAccessWindow'],
  'access.js': [],
  'app-alerts.js': ['showAppAlert', 'clearAppAlerts'],
  'app.js': ['pages', 'page', 'query', 'statusFilter', 'appointmentDateFrom', 'appointmentDateTo',
    'workspaceOwnerName', 'workspaceOwnerPicture', '$', 'esc', 'initials', 'staffName', 'active', 'sorted',
    'badge', 'title', 'newButton', 'toast', 'pageDialog', 'downloadFile', 'render', 'renderAfterSave', 'formSaved',
    'navigate', 'renderAccountAvatar',
    'updateWorkspaceIdentity', 'updateNotificationBar', 'calendarView', 'calendarAnchor', 'calendarEmployee',
    'calendarStatus', 'WEEK_DAY_PAGE_SIZE', 'calendarDayPages', 'appointments', 'rows', 'calendar',
    'calendarDayCell'],
  'appointment-date-filters.js': [],
  'appointment-destination.js': ['scheduledStaffDraft', 'waitingStaffDraft', 'appointmentDestination',
    'setAppointmentDestination'],
  'appointment-wizard.js': ['selectedClientId', 'appointmentStep', 'appointmentDraftVersion',
    'appointmentSavePending', 'bookingFromWaitingId', 'bookingStatuses', 'openAppointment', 'selectCustomer',
    'fillAppointmentCustomerDetails', 'showAppointmentStep', 'focusCustomerScanStep', 'validateAppointmentSection',
    'showCustomerDetailsError', 'updateAppointmentAvailabilityHint', 'appointmentStatusControl', 'saveAppointmentDialog'],
  'booking-rules.js': ['localBookingDate', 'bookingDateError', 'calendarBounds', 'waitingFits',
    'availableWaitingSlots'],
  'booking-upgrades.js': ['offeredSlots', 'waitingListPage', 'openWaitingForm', 'saveWaitingFromAppointment',
    'findWaitingSlot', 'offerWaitingSlot', 'bookWaitingEntry'],
  'customer-details.js': ['customerDetailFields', 'customerGenderOptions', 'customerDetailsFrom',
    'customerDetailsFromForm', 'bookingCustomerDetails', 'customerDetailsError', 'customerGenderLabel',
    'linkBookingClient'],
  'employee-availability.js': ['availabilityMinutes', 'employeeScheduleError', 'employeeAvailabilityError',
    'employeeBookingChanged'],
  'model.js': ['localNoon', 'BookingModel'],
  'service-pricing.js': ['servicePriceForDuration', 'refreshAppointmentPricing'],
  'desktop-bridge.js': ['nativeHost', 'window.desktop'],
  'directory.js': ['normalizeDirectory', 'nextEmployeeCode', 'rolePalette', 'employeeNameFilter', 'employeeRoleFilter',
    'team', 'safeRoleColor', 'roleColor', 'roleBadge', 'paintRoleColors', 'validEmployeePhoto', 'employeeAvatar',
    'refreshEmployeePreview', 'refreshRolePreview'],
  'icons.js': ['uiIcon'],
  'client-history.js': ['clientNameFilter', 'clientDateFrom', 'clientDateTo', 'clientServiceFilter',
    'clientHistoryDialog', 'resetDirectoryFilters', 'clients', 'clientVisits', 'matchesClientFilters',
    'openClientHistory', 'resetClientHistory'],
  'regular-customer.js': ['confirmingRegularCustomer', 'promotionSession', 'creatingCustomerPass',
    'regularCustomerDialog', 'customerPassDialog', 'openRegularCustomerConfirmation', 'openCustomerPass'],
  'customer-passes.js': ['cameraSession', 'cameraTimer', 'cameraScannerDialog', 'customerPassPayload',
    'isCustomerPassPayload', 'readCustomerPass', 'startCustomerScan', 'openCameraScanner', 'stopCustomerCamera'],
  'automatic-scanner.js': ['scanBuffer', 'scanLastKey', 'scanCompletedAt', 'scanTarget', 'scanOriginalValue',
    'scanOriginalClient', 'scanOriginalFields', 'resetAutomaticScanner'],
  'pagination.js': ['paginateTables', 'paginateServiceCards', 'paginateOverviewEmployees'],
  'language-packs.js': ['additionalLanguageNames', 'additionalLanguageRows', 'backupSectionLabels',
    'directionLabels', 'employeeLabels'],
  'languages.js': ['interfaceLanguages', 'languageRows', 'interfaceLanguage', 'interfaceDirection',
    'localizeInterface', 'setInterfaceDirection', 'languageSettings'],
  'catalog-dialog.js': ['serviceFormRates', 'catalogFormLabels', 'catalogDialog', 'services', 'organizeCatalogForms',
    'openCatalogDialog', 'catalogFormError', 'catalogEdit', 'servicePricingFields', 'serviceFormRate',
    'restoreServiceFormRate', 'refreshServicePricing'],
  'availability-editor.js': ['availabilityEmployeeId', 'availabilityDraft', 'availabilityDialog',
    'openEmployeeAvailability', 'drawAvailabilityEditor', 'readAvailabilityDraft', 'updateAvailabilityInputs'],
  'accessibility.js': ['sidebarShortcuts', 'interfaceScale', 'shortcutsEnabled', 'setInterfaceScale',
    'sidebarShortcutAttributes', 'updateSidebarShortcutHints', 'accessibilitySettings', 'shortcutList'],
  'reference-ui.js': ['shortcutsDialog', 'topActions'],
  'overview.js': ['activityStatuses', 'activityVisibleStatuses', 'activityWeek', 'performancePeriod', 'overview',
    'clockHourAngle', 'deskBanner', 'summarizeActivityDays', 'bookingActivity', 'repaintActivity',
    'summarizeBookingPeriod', 'bookingPerformance', 'updateReferenceClock'],
  'reports.js': ['reportStatuses', 'reportPeriod', 'reportMonth', 'reportYear', 'reportExporting', 'reportDefinition',
    'reportsPage', 'summarizeReport', 'reportMoney'],
  'report-pdf.js': ['createReportPdf', 'packageReportPdf'],
  'dashboard-tour.js': ['dashboardTourSteps', 'dashboardTourSeen', 'dashboardTourKey', 'dashboardTourIndex',
    'dashboardTourSession', 'dashboardTourTarget', 'dashboardTourFocus', 'dashboardTourFrame', 'prepareWorkspaceTour',
    'maybeStartDashboardTour', 'startDashboardTour', 'stopDashboardTour', 'showDashboardTourStep',
    'positionDashboardTour', 'scheduleDashboardTourPosition', 'dashboardGuideSettings', 'dashboardTourSeenKey',
    'dashboardTourPlacement'],
  'preferences.js': ['canChangeWorkspacePassword', 'weekDays', 'shopDefaults', 'defaults', 'uid', 'dateKey',
    'today', 'money', 'applyTheme', 'themeSwitch', 'settingsSection', 'shopSettings', 'organizeSettings',
    'selectSettingsSection', 'appearance', 'submittedShopSettings'],
  'automatic-backups.js': ['automaticBackupState', 'automaticBackupBusy', 'automaticBackupFormDirty',
    'restoreBackupDialog', 'automaticBackupSettings', 'automaticBackupStatusMarkup', 'paintAutomaticBackups',
    'checkAutomaticBackups'],
  'user-guide.js': ['userGuideTopics', 'userGuideSettings'],
  'product-settings.js': ['appUpdatesSettings'],
  'workspace-session.js': ['workspaceSession', 'workspaceReady', 'db', 'loadWorkspace', 'persist',
    'endWorkspaceSession'],
  'launch-splash.js': [],
  'motion.js': ['startupShownAt', 'startupFinished', 'showStartupScreen', 'hideStartupScreen', 'revealPage',
    'finishEntrances', 'showWorkspaceLoading'],
  'release-info.js': ['installedAppVersion'],
};

// Names declared at the top level (declarations that start a line) and
// window properties assigned anywhere.
function globalsOf(source) {
  const names = [];
  const declaration = /^(?:const|let|var|class|(?:async\s+)?function\*?)\s+(\{[^}]*\}|[\w$]+)/gm;
  for (const [, declared] of source.matchAll(declaration)) {
    if (declared.startsWith('{')) {
      names.push(...declared.slice(1, -1).split(',').map((name) => name.trim()).filter(Boolean));
    } else {
      names.push(declared);
    }
  }
  for (const [, property] of source.matchAll(/\bwindow\.([\w$]+)\s*=(?!=)/g)) {
    names.push(`window.${property}`);
  }
  return names;
}

test('the check finds top-level declarations and window properties only', () => {
  const source = [
    'const a = 1;', 'let { b, c } = x;', 'async function d() {', '  const hidden = 2;', '}',
    'class E {}', '(() => { window.f = 3; if (window.g === 4) {} })();',
  ].join('\n');
  assert.deepEqual(globalsOf(source), ['a', 'b', 'c', 'd', 'E', 'window.f']);
});

test('every page script has its API listed', () => {
  const scripts = uiFiles().filter((file) => file.endsWith('.js')).sort();
  assert.deepEqual(scripts, Object.keys(PAGE_API).sort());
});

for (const [file, api] of Object.entries(PAGE_API)) {
  test(`${file} declares only its API at the top level`, () => {
    assert.deepEqual(globalsOf(readUiFile(file)).sort(), [...api].sort());
  });
}
