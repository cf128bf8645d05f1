/*
 * Decides whether an existing backup may be overwritten by a copy of the input. A name recorded on
 * the backup settles the matter; without one, the folder is searched for other files that map to
 * the same backup name. The resulting kind and names then feed the refusal text.
 */
#include "converter/backup_owner.h"

#include "converter/backup_name.h"

namespace converter {

std::string recordedNameOf(const std::string& inputPath) {
  const std::string backup = backupPathFor(inputPath);
  // For "x/out/a.gc" the backup is "x/outbak", so the name is cut after the first slash and
  // "out/a.gc" remains.
  const std::size_t slash = backup.find_last_of('/');
  // The backup's folder is a beginning of the input path: "bak" holds no '/'.
  return slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
}

BackupOwner ownerOf(DiskInterface& disk, File& backup, const std::string& inputPath) {
  // The note is compared in the form recordedNameOf gives, so whoever writes it must use that same
  // form.
  if (const std::optional<std::string> name = disk.noteOf(backup, BACKUP_OF_NOTE))
    return *name == recordedNameOf(inputPath) ? BackupOwner{BackupOwner::thisFile, ""}
                                             : BackupOwner{BackupOwner::anotherFile, *name};
  const std::vector<std::string> sharing = filesSharingBackupOf(inputPath);
  if (sharing.empty()) return {BackupOwner::unknown, ""};
  std::string names;
  for (const std::string& name : sharing) names += (names.empty() ? "" : ", ") + name;
  return {BackupOwner::shared, names};
}

std::string refusalToReplace(const BackupOwner& owner, const std::string& backupPath,
                             const std::string& inputPath) {
  const std::string advice = "; give " + inputPath + " a name of its own (its last five characters are "
                             "replaced by \"bak\" to name its backup), or move " + backupPath + " away";
  if (owner.kind == BackupOwner::anotherFile)
    return backupPath + " is the backup of " + owner.others + " (recorded with it), not of " + inputPath +
           ": converting " + inputPath + " would replace the only copy of that file's original" + advice;
  if (owner.kind == BackupOwner::shared)
    return backupPath + " does not record whose backup it is, and " + owner.others +
           " also backs up to that name: it may hold the only copy of that file's original" + advice;
  // Reached for thisFile and unknown, the two kinds that permit replacement.
  return "";
}

}  // namespace converter
